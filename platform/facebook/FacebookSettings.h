// Where Facebook is reached and as which application, read from ServiceSettings
// (the one place for service addresses; a run's TARVEK_SERVICES file sets them).
// There is no built-in application: until "facebook app id" is set, Facebook is
// not offered at all. Safe from any thread.
#pragma once

#include <QString>
#include <QUrl>

class FacebookSettings {
 public:
  // The Graph API's base address, e.g. "https://graph.facebook.com/v19.0".
  static constexpr const char* kGraphServer = "facebook graph";
  // The application's identifier (15 decimal digits) and its client token, which
  // the device login needs beside it.
  static constexpr const char* kAppId = "facebook app id";
  static constexpr const char* kClientToken = "facebook client token";
  // The maker's server that renders Open Graph objects ("/repeater.php").
  static constexpr const char* kObjectServer = "facebook object server";

  static QUrl graphServer();
  static QString applicationId();
  static QString clientToken();
  static QUrl objectServer();
  // An application id is set: the Facebook buttons show.
  static bool isConfigured();
};
