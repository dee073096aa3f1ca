#include "platform/DeviceModel.h"

#include <QFile>
#include <QSysInfo>
#include <mutex>

namespace {
struct Values {
  std::mutex mutex;
  QString model;
  QString version;
};
Values& values() {
  static Values v;
  return v;
}
}  // namespace

QString DeviceModel::hardwareModel() {
  {
    std::lock_guard<std::mutex> lock(values().mutex);
    if (!values().model.isEmpty()) return values().model;
  }
  QFile file(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"));
  if (file.open(QIODevice::ReadOnly)) {
    const QString name = QString::fromUtf8(file.read(256)).trimmed();
    if (!name.isEmpty()) return name;
  }
  return QSysInfo::currentCpuArchitecture();
}

QString DeviceModel::systemVersion() {
  {
    std::lock_guard<std::mutex> lock(values().mutex);
    if (!values().version.isEmpty()) return values().version;
  }
  return QSysInfo::productVersion();
}

void DeviceModel::setForTesting(const QString& hardwareModel, const QString& systemVersion) {
  std::lock_guard<std::mutex> lock(values().mutex);
  values().model = hardwareModel;
  values().version = systemVersion;
}
