// The user's persistent settings, key -> value, over QSettings in INI format. A
// missing key reads as the type's empty value (false, 0, empty string, invalid
// date). Safe to use from any thread. Values reach the disk on synchronize() or,
// at the latest, when the object is destroyed.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <mutex>

class QSettings;

class UserDefaults {
 public:
  // Settings kept in the INI file at `iniPath` (created when first written).
  explicit UserDefaults(const QString& iniPath);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // The process-wide settings, in the user's configuration folder unless
  // setStandardUserDefaultsFile chose another file.
  static UserDefaults& standardUserDefaults();
  // Points the process-wide settings at an INI file (tests use a temporary one);
  // an empty path goes back to the user's configuration folder. Pending values of
  // the previous file are written first.
  static void setStandardUserDefaultsFile(const QString& iniPath);
  static QString defaultFilePath();

  QString filePath() const;

  QVariant objectForKey(const QString& key) const;
  bool boolForKey(const QString& key) const;
  int integerForKey(const QString& key) const;
  float floatForKey(const QString& key) const;
  double doubleForKey(const QString& key) const;
  QString stringForKey(const QString& key) const;
  QDateTime dateForKey(const QString& key) const;

  // An invalid QVariant removes the key.
  void setObject(const QVariant& value, const QString& forKey);
  void setBool(bool value, const QString& forKey);
  void setInteger(int value, const QString& forKey);
  void setFloat(float value, const QString& forKey);
  void setDouble(double value, const QString& forKey);
  void setString(const QString& value, const QString& forKey);
  void setDate(const QDateTime& value, const QString& forKey);
  void removeObjectForKey(const QString& key);

  // Writes pending values and reads changes made by others; false when the file
  // cannot be written or read.
  bool synchronize();

 private:
  void repoint(const QString& iniPath);

  mutable std::mutex mutex_;
  std::unique_ptr<QSettings> settings_;
};
