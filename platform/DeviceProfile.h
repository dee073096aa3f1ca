// The device the application pretends to run on: interface idiom, screen bounds in
// points, scale and processor count. One profile is current for the process; it is
// chosen at start (command-line option "--device NAME") and tests may set it.
// Every size and layout rule tied to the device reads it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Geometry.h"

enum class DeviceIdiom { Unspecified, Phone, Tablet };

class DeviceProfile {
 public:
  DeviceIdiom idiom = DeviceIdiom::Phone;
  SizeF screenBounds{320.0f, 480.0f};  // portrait bounds, points
  float scale = 2.0f;                  // 0 means the screen reports no scale
  int processorCount = 2;
  QString name = QStringLiteral("phone");

  bool isPhone() const { return idiom == DeviceIdiom::Phone; }
  bool isTablet() const { return idiom == DeviceIdiom::Tablet; }

  // Named profiles: "phone" (320x480 @2, the default), "phone-1x" (320x480 @1),
  // "phone-tall" (320x568 @2), "tablet-1x" (768x1024 @1), "tablet" (768x1024 @2).
  static std::optional<DeviceProfile> named(const QString& name);
  static QStringList names();

  // A copy: workers may read it while a test or the program start changes it.
  static DeviceProfile current();
  static void setCurrent(const DeviceProfile& profile);

  // Reads "--device NAME" or "--device=NAME" from a program's arguments and makes
  // that profile current. Returns an error message for an unknown name, else empty.
  static QString applyCommandLine(const QStringList& arguments);
};
