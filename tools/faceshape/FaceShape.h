// The 68 points of dlib's shape model on the one face its frontal detector finds in a
// portrait, for the developer tools that make pictures from the bundled portraits.
// Reads the model from where Debian's libdlib-data installs it, on every call.
#pragma once

#include <QImage>
#include <QPointF>
#include <optional>
#include <vector>

class FaceShape {
 public:
  // In the portrait's pixels, origin top left; none unless exactly one face is found, or
  // when the model cannot be read. 36-41 and 42-47 are the eyes, 48-67 the mouth, 0-16 the jaw.
  static std::optional<std::vector<QPointF>> measure(const QImage& portrait);
  // The mean of the points from ... to, both included.
  static QPointF meanOf(const std::vector<QPointF>& parts, int from, int to);
};
