// Why a Facebook login or Graph request failed: the kind, Facebook's own error code
// (or the HTTP status) and subcode when it gave them, a sentence for the user and one
// for the log. A screen shows `localizedDescription` alone as the reason (with
// `code` in a title where its alert names one); `logText` goes to the log only and
// never holds a token or a URL's query; `kind` and `subcode` are for the code.
#pragma once

#include <QString>

struct FacebookError {
  enum class Kind {
    NotConfigured,  // no application id or client token in the settings
    Cancelled,      // the user closed the login
    Network,        // no connection, refused address, cut-off answer
    Timeout,        // no whole answer in time
    Malformed,      // an answer that is not what the Graph API sends
    Server,         // an HTTP error without the Graph error form
    Graph,          // the Graph error form
    Expired,        // the login is no longer valid (Graph code 190)
    Permission,     // a permission the request needs was not granted (Graph codes 10, 200-299)
    LoginRefused,   // the device login ended without a token
  };

  Kind kind = Kind::Graph;
  int code = 0;
  int subcode = 0;
  QString localizedDescription;  // plain words from the string table, for the person
  QString logText;               // what went wrong, for the log

  // The Graph code of an invalid or expired access token.
  static constexpr int kInvalidTokenCode = 190;
};
