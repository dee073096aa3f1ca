// What the device says of itself to the maker's server: its hardware model and its
// system's version. Tests set their own values.
#pragma once

#include <QString>

class DeviceModel {
 public:
  // The machine's product name from the firmware tables, else the processor
  // architecture.
  static QString hardwareModel();
  // The operating system's version.
  static QString systemVersion();
  // Empty values restore the machine's own.
  static void setForTesting(const QString& hardwareModel, const QString& systemVersion);
};
