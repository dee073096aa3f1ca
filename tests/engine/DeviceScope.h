// Makes a named device profile current for a test's scope and puts the previous one
// back afterwards.
#pragma once

#include <QString>

#include "platform/DeviceProfile.h"

class DeviceScope {
 public:
  explicit DeviceScope(const char* name) : saved_(DeviceProfile::current()) {
    DeviceProfile::setCurrent(*DeviceProfile::named(QString::fromLatin1(name)));
  }
  ~DeviceScope() { DeviceProfile::setCurrent(saved_); }
  DeviceScope(const DeviceScope&) = delete;
  DeviceScope& operator=(const DeviceScope&) = delete;

 private:
  DeviceProfile saved_;
};
