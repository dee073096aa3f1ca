// Reads arbitrary bytes as the maker's update notice, as the home screen's update
// check does with a download's answer: the notice judged, the version compared, the
// texts chosen for the user's language and the alert made, and its link button
// pressed (the link through the link policy). Besides the sanitizers' findings, a
// notice that announces a version but is not remembered as shown is a failure.
#include <cstdint>
#include <cstdlib>

#include "PromotionFuzzSetting.h"
#include "core/promo/DailyDocument.h"
#include "core/promo/UpdateAlert.h"
#include "platform/UserDefaults.h"
#include "platform/net/HttpResponse.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PromotionFuzzSetting::install(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const QString shownKey = QString::fromLatin1(UpdateAlert::kLastUpdateAlertShown);
  defaults.removeObjectForKey(shownKey);

  HttpResponse answer;
  answer.statusCode = 200;
  answer.body = bytes;
  auto alert = std::make_shared<UpdateAlert>();
  alert->requestFinished(answer);
  if (!alert->buttonURL().isEmpty() && defaults.stringForKey(shownKey).isEmpty()) std::abort();
  alert->alertView(nullptr, 1);
  alert.reset();

  QString error;
  const QJsonObject document = DailyDocument::parseObject(answer.text().toUtf8(), UpdateAlert::documentShape(), &error);
  (void)UpdateAlert::textsFor(document);
  PromotionFuzzSetting::settle();
  return 0;
}
