// Reads arbitrary bytes as an answer of Facebook's Graph API: the client's reading
// of the answer (its error form, its status, its JSON object) and the reading of the
// ids that the album browser and the posting screen take from answers into later
// request paths. The first two bytes give the answer's status. Besides the
// sanitizers' findings, these are failures: an answer that is both an object and an
// error, an error without words for the user, and an id that could leave its path.
#include <QCoreApplication>
#include <QJsonArray>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

#include "platform/facebook/FacebookGraphClient.h"
#include "platform/net/HttpResponse.h"

namespace {

void checkId(const QJsonValue& value) {
  static const QRegularExpression safe(QStringLiteral("^[0-9A-Za-z_]{1,64}$"));
  const QString id = FacebookGraphClient::objectIdOf(value);
  if (!id.isEmpty() && !safe.match(id).hasMatch()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The localized texts of the errors are read through the application.
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const int statuses[] = {200, 200, 200, 200, 400, 403, 500, 302};
  HttpResponse response;
  response.statusCode = statuses[data[0] % 8];
  if (data[1] & 1) response.failure = HttpResponse::Failure::Network;
  response.body = QByteArray(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

  const FacebookGraphClient::Response answer = FacebookGraphClient::interpret(response, QStringLiteral("GET me/albums"));
  if (answer.error) {
    if (!answer.object.isEmpty() || answer.error->localizedDescription.isEmpty()) std::abort();
    return 0;
  }
  // What the screens take from an answer into the next request's path.
  for (const char* key : {"id", "cover_photo"}) checkId(answer.object.value(QLatin1String(key)));
  for (const QJsonValue& item : answer.object.value(QStringLiteral("data")).toArray()) {
    checkId(item);
    const QJsonObject object = item.toObject();
    for (const char* key : {"id", "cover_photo"}) checkId(object.value(QLatin1String(key)));
  }
  return 0;
}
