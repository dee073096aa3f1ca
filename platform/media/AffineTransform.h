// A 2-D affine transform (x' = a·x + c·y + tx, y' = b·x + d·y + ty), as a movie's
// video track carries it to tell players how to turn the picture.
#pragma once

struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  bool isIdentity() const { return *this == AffineTransform(); }
  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};
