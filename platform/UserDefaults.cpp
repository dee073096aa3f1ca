#include "platform/UserDefaults.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "platform/Log.h"

UserDefaults::UserDefaults(const QString& iniPath) { repoint(iniPath); }

UserDefaults::~UserDefaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (settings_) settings_->sync();
}

QString UserDefaults::defaultFilePath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config");
  return folder + QStringLiteral("/Tarvek/Tarvek.ini");
}

UserDefaults& UserDefaults::standardUserDefaults() {
  static UserDefaults shared(defaultFilePath());
  return shared;
}

void UserDefaults::setStandardUserDefaultsFile(const QString& iniPath) {
  standardUserDefaults().repoint(iniPath.isEmpty() ? defaultFilePath() : iniPath);
}

void UserDefaults::repoint(const QString& iniPath) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (settings_) settings_->sync();
  settings_ = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

QString UserDefaults::filePath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_->fileName();
}

QVariant UserDefaults::objectForKey(const QString& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_->value(key);
}

bool UserDefaults::boolForKey(const QString& key) const { return objectForKey(key).toBool(); }
int UserDefaults::integerForKey(const QString& key) const { return objectForKey(key).toInt(); }
float UserDefaults::floatForKey(const QString& key) const { return objectForKey(key).toFloat(); }
double UserDefaults::doubleForKey(const QString& key) const { return objectForKey(key).toDouble(); }
QString UserDefaults::stringForKey(const QString& key) const { return objectForKey(key).toString(); }

QDateTime UserDefaults::dateForKey(const QString& key) const { return objectForKey(key).toDateTime(); }

void UserDefaults::setObject(const QVariant& value, const QString& forKey) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (value.isValid())
    settings_->setValue(forKey, value);
  else
    settings_->remove(forKey);
}

void UserDefaults::setBool(bool value, const QString& forKey) { setObject(QVariant(value), forKey); }
void UserDefaults::setInteger(int value, const QString& forKey) { setObject(QVariant(value), forKey); }
void UserDefaults::setFloat(float value, const QString& forKey) { setObject(QVariant(value), forKey); }
void UserDefaults::setDouble(double value, const QString& forKey) { setObject(QVariant(value), forKey); }
void UserDefaults::setString(const QString& value, const QString& forKey) { setObject(QVariant(value), forKey); }
void UserDefaults::setDate(const QDateTime& value, const QString& forKey) {
  setObject(value.isValid() ? QVariant(value) : QVariant(), forKey);
}

void UserDefaults::removeObjectForKey(const QString& key) { setObject(QVariant(), key); }

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_->sync();
  const QSettings::Status status = settings_->status();
  if (status != QSettings::NoError) {
    Log::write(QStringLiteral("UserDefaults: cannot %1 %2")
                   .arg(status == QSettings::AccessError ? QStringLiteral("write") : QStringLiteral("read"),
                        settings_->fileName()));
    return false;
  }
  return true;
}
