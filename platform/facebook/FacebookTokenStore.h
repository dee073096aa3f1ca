// The Facebook login kept between runs: the access token, when it expires and the
// permissions granted, in a file of its own that only the user can read (0600 from
// the moment it exists, written whole or not at all), in a folder only the user may
// enter (0700 whatever the umask). A stored file that others could read is not
// used but removed. Nothing else on disk ever
// holds the token: not the user defaults, not a cache, not the log. Main thread only.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class FacebookTokenStore {
 public:
  struct Token {
    QString accessToken;
    QDateTime expirationDate;  // invalid: no known end
    QStringList permissions;
    bool isUsableAt(const QDateTime& now) const {
      return !accessToken.isEmpty() && (!expirationDate.isValid() || expirationDate > now);
    }
  };

  static constexpr unsigned kFilePermissions = 0600;
  // The file is a few hundred bytes; anything far larger is not ours.
  static constexpr qint64 kMaxFileBytes = 64 * 1024;
  // The end of a login is stored in seconds since 1970; the last second of 9999 is
  // as far as a date here goes.
  static constexpr qint64 kLatestExpiry = 253402300799LL;

  // "Tarvek/facebook-token.json" in the user's configuration folder, unless a test
  // chose another path.
  static QString path();
  static void setPathForTesting(const QString& path);

  // The stored login, or nothing (a missing, unreadable, damaged or not private
  // file is logged and counts as no login).
  static std::optional<Token> load();
  static bool save(const Token& token, QString* error = nullptr);
  // Forgets the login; true when no file is left.
  static bool clear();
};
