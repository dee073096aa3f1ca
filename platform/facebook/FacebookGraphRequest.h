// One Graph API call for FacebookGraphClient: method, path under the Graph base
// address, query, form fields or a multipart upload, and the time it may take.
// The access token never goes into the path, the query or the fields: the client
// sends it in the Authorization header.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "platform/net/HttpRequest.h"

struct FacebookGraphRequest {
  using Field = QPair<QString, QString>;
  struct File {
    QString field;
    QString fileName;
    QByteArray contentType;
    QByteArray data;
  };

  QByteArray method = "GET";
  QString path;  // e.g. "me/albums"; ids from answers must pass FacebookGraphClient::isObjectId
  QList<Field> query;
  QList<Field> fields;        // an urlencoded body, or the text parts of a multipart one
  std::optional<File> file;   // makes the body multipart/form-data
  int timeoutMs = HttpRequest::kDefaultTimeoutMs;
  // Sent as the bearer in place of the session's (the device login's new token);
  // with neither, the request goes without one.
  QString accessToken;
  bool useSessionToken = true;
  // The fields hold a secret of their own (the device login's client token).
  bool fieldsCarrySecret = false;

  static FacebookGraphRequest get(const QString& path, QList<Field> query = {}) {
    FacebookGraphRequest request;
    request.path = path;
    request.query = std::move(query);
    return request;
  }
  static FacebookGraphRequest post(const QString& path, QList<Field> fields) {
    FacebookGraphRequest request;
    request.method = "POST";
    request.path = path;
    request.fields = std::move(fields);
    return request;
  }
};
