// How much each pixel of a picture looks like the hair HairExtractor found, so that the
// white hair reaches hair and nothing else. Hair has strands: its lightness swings back
// and forth from pixel to pixel at the masks' reduced size, well above the picture's
// own grain, where a backdrop, a wall, a hat or a bald skull is smooth (a camera's
// grain averages out) and an edge or a gradient only goes one way. Hair is a region:
// its smooth patches count where strands surround them, but not the backdrop beside
// its edge, and a smooth lock inside it is closed over. And hair is of the found
// hair's colour: its hue and lightness, with more red than green, where a light wall,
// a blue cloth, leaves or a dark backdrop beside the head are not. Found "hair"
// that is mostly smooth (a backdrop ring round a bald head, a dark backdrop a ray ran
// on into) is no hair, and then nothing is.
//
// Measured on the picture at the masks' size (HairExtractor::reducedScale()); the
// weights are per pixel of that size, for masks of that size.
#pragma once

#include <vector>

#include "core/engine/RawImage.h"
#include "platform/Image.h"

class HairLikeness {
 public:
  // Runs of 2 kTextureWindow + 1 pixels measure the texture; the swing of lightness
  // along them counts from kAboveGrain times the picture's grain (and at least from
  // kSmoothBelow), fully from twice that.
  static constexpr int kTextureWindow = 2;
  static constexpr double kSmoothBelow = 3.0, kAboveGrain = 2.0;
  // A pixel is in the hair's region when enough of the square of 2 kRegion + 1 pixels
  // around it is textured.
  static constexpr int kRegion = 4;
  // ... shrunk back by this many pixels, which the share reaches past the textured ones.
  static constexpr int kShrink = 3;

  // `reduced` is the picture at the masks' size, `hairMask` the found hair (weight in
  // alpha) at that size; a mask of another size finds nothing.
  HairLikeness(const RawImage& reduced, const Image& hairMask);

  // Nothing textured was found under the hair mask: nothing looks like hair.
  bool empty() const { return !found_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // 0 ... 1 at a pixel of the reduced size.
  double at(int x, int y) const { return likeness_[static_cast<size_t>(y) * width_ + x]; }
  // `mask` (white, weight in alpha, the reduced size) with each weight times the
  // likeness there; `mask` as it is when its size differs.
  Image applied(const Image& mask) const;
  // The lightness of the hair around each pixel (reduced size): its mean over the
  // square of 2 kRegion + 1 pixels, weighted by the likeness; `fallback` where no hair
  // is near. Light and dark parts of one head of hair each get their own.
  std::vector<double> hairLightnessAround(const RawImage& reduced, double fallback) const;

  // How textured each pixel is, 0 ... 1: its oscillation against the picture's grain.
  static std::vector<double> texture(const RawImage& reduced);
  // How much the lightness swings around each pixel, back and forth along runs of
  // 2 kTextureWindow + 1 pixels across and down (what it travels less what it gets, so
  // nothing over an edge or a gradient), averaged over the 3 x 3 pixels around.
  static std::vector<double> oscillation(const RawImage& reduced);
  // The picture's own grain: what a quarter of its pixels (its backdrop, its skin)
  // swing by at most. Strands swing well above it.
  static double grain(const std::vector<double>& swings);

 private:
  int width_ = 0, height_ = 0;
  bool found_ = false;
  std::vector<double> likeness_;
};
