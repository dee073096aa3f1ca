// A drawn portrait for the white-hair tests, 400 x 600: level eyes 100 apart at
// y 260, a skin-coloured head, and around it a backdrop of one colour with a camera's
// grain. With hair, a cap of strands (brown unless told) covers the skull down to the forehead at
// y 200 and the sides of the face; without, the skull is bare skin. Every pixel is
// fixed, so the pictures can be compared before and after an effect.
#pragma once

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdint>

#include "core/engine/ChoicesSnapshot.h"

namespace SyntheticHead {

struct Look {
  bool hair = true;
  QColor backdrop{64, 44, 32};
  int grain = 3;  // the backdrop's grain, in levels either way
  QColor hairColour{96, 66, 46};
  int strands = 40;  // how much lighter the light strands are (the dark ones 0.9 of it darker)
};

inline ChoicesSnapshot markers() {
  ChoicesSnapshot s;
  s.eyeLPos = {150, 260};
  s.eyeRPos = {250, 260};
  s.mouthPos = {200, 360};
  s.chinPos = {200, 430};
  return s;
}

// A fixed value in -1 ... 1 for a pixel.
inline double noise(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return (h & 0xFFFF) / 32767.5 - 1.0;
}

inline bool inEllipse(int x, int y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

inline bool isSkin(int x, int y) { return inEllipse(x, y, 200, 300, 110, 190); }

inline bool isHair(const Look& look, int x, int y) {
  return look.hair && inEllipse(x, y, 200, 280, 135, 215) && y < 330 && (y < 200 || !isSkin(x, y));
}

// Neither head nor hair: the backdrop.
inline bool isBackdrop(const Look& look, int x, int y) { return !isSkin(x, y) && !isHair(look, x, y); }

inline QImage picture(const Look& look) {
  QImage q(400, 600, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < q.height(); ++y)
    for (int x = 0; x < q.width(); ++x) {
      const auto shifted = [](QColor c, int by) {
        return qRgb(std::clamp(c.red() + by, 0, 255), std::clamp(c.green() + by, 0, 255), std::clamp(c.blue() + by, 0, 255));
      };
      QRgb p;
      if (isHair(look, x, y)) {
        // Strands four pixels wide running down the head, some lighter than others.
        const int strand = (x / 4) % 3;
        p = shifted(look.hairColour, strand == 0 ? -look.strands * 9 / 10 : strand == 1 ? 0 : look.strands);
      } else if (isSkin(x, y)) {
        p = shifted(QColor(222, 182, 160), static_cast<int>(2.0 * noise(x, y)));
      } else {
        p = shifted(look.backdrop, static_cast<int>(look.grain * noise(x, y)));
      }
      q.setPixel(x, y, p);
    }
  return q;
}

}  // namespace SyntheticHead
