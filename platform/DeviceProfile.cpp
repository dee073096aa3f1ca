#include "platform/DeviceProfile.h"

#include <mutex>
#include <thread>

namespace {
DeviceProfile make(const char* name, DeviceIdiom idiom, float w, float h, float scale) {
  DeviceProfile p;
  p.name = QString::fromLatin1(name);
  p.idiom = idiom;
  p.screenBounds = SizeF(w, h);
  p.scale = scale;
  unsigned n = std::thread::hardware_concurrency();
  p.processorCount = n == 0 ? 1 : static_cast<int>(n);
  return p;
}

std::mutex& profileMutex() {
  static std::mutex m;
  return m;
}

DeviceProfile& currentSlot() {
  static DeviceProfile p = *DeviceProfile::named(QStringLiteral("phone"));
  return p;
}
}  // namespace

std::optional<DeviceProfile> DeviceProfile::named(const QString& name) {
  if (name == QLatin1String("phone")) return make("phone", DeviceIdiom::Phone, 320, 480, 2);
  if (name == QLatin1String("phone-1x")) return make("phone-1x", DeviceIdiom::Phone, 320, 480, 1);
  if (name == QLatin1String("phone-tall")) return make("phone-tall", DeviceIdiom::Phone, 320, 568, 2);
  if (name == QLatin1String("tablet-1x")) return make("tablet-1x", DeviceIdiom::Tablet, 768, 1024, 1);
  if (name == QLatin1String("tablet")) return make("tablet", DeviceIdiom::Tablet, 768, 1024, 2);
  return std::nullopt;
}

QStringList DeviceProfile::names() {
  return {QStringLiteral("phone"), QStringLiteral("phone-1x"), QStringLiteral("phone-tall"),
          QStringLiteral("tablet-1x"), QStringLiteral("tablet")};
}

DeviceProfile DeviceProfile::current() {
  std::lock_guard<std::mutex> lock(profileMutex());
  return currentSlot();
}

void DeviceProfile::setCurrent(const DeviceProfile& profile) {
  std::lock_guard<std::mutex> lock(profileMutex());
  currentSlot() = profile;
}

QString DeviceProfile::applyCommandLine(const QStringList& arguments) {
  for (int i = 0; i < arguments.size(); ++i) {
    QString value;
    const QString& a = arguments[i];
    if (a == QLatin1String("--device")) {
      if (i + 1 >= arguments.size()) return QStringLiteral("--device needs a profile name (%1)").arg(names().join(", "));
      value = arguments[i + 1];
    } else if (a.startsWith(QLatin1String("--device="))) {
      value = a.mid(9);
    } else {
      continue;
    }
    auto p = named(value);
    if (!p) return QStringLiteral("unknown device profile \"%1\" (known: %2)").arg(value, names().join(", "));
    setCurrent(*p);
    return QString();
  }
  return QString();
}
