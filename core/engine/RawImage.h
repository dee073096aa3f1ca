// The engine's CPU pixel buffer: 4 bytes per pixel in the order alpha, red, green,
// blue, colour premultiplied by alpha, row 0 at the top, rows without gaps. It may hold
// a reduced copy of a picture (scale < 1): callers always give rectangles in the
// picture's own pixels (top-left origin) and convertRect() scales them. An optional
// mask of the same layout (only its alpha byte is read) gates the statistics and
// weights the colour operations.
// A buffer belongs to one thread; nothing is locked. No operation reports an error:
// degenerate input (empty or non-finite rectangles, bad sizes) yields the documented
// neutral results and never touches memory outside the buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "core/engine/RGBColor.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

class RawImage {
 public:
  // The image's upright bitmap drawn stretched over trunc(w * s) x trunc(h * s) pixels,
  // where (w, h) is the image's pixel size as shown. No mask.
  explicit RawImage(const Image& image, float scale = 1.0f);
  // A cleared buffer of trunc(width) x trunc(height) pixels, scale 1.
  explicit RawImage(SizeF size);

  // A new upright image of scale 1 holding a copy of the pixels (nil for an empty buffer).
  Image getImage() const;
  // Replaces the mask with the image drawn stretched over a cleared mask buffer; a nil
  // image removes the mask.
  void setMask(const Image& mask);

  // Caller rectangle to buffer pixels: scaled, each value floored, intersected with the
  // buffer. Non-finite input gives an empty rectangle.
  RectF convertRect(RectF rect) const;

  // Statistics (see the .cpp for the exact arithmetic). Counted pixels: alpha != 0 and,
  // with a mask, mask alpha != 0. Empty rectangle: black, or -1 for the integers.
  RGBColor getMedianHueInRect(RectF rect) const;
  RGBColor getMedianHueInRect(RectF rect, float pickPosition) const;
  RGBColor getAverageHueInRect(RectF rect) const;
  int getAverageLuminosityInRect(RectF rect) const;
  int getMedianLuminosityInRect(RectF rect) const;
  int getContrastInRect(RectF rect) const;

  // Colour operations, in place.
  static RGBColor interpolatedColorFrom(RGBColor a, RGBColor to, float at);
  // The colour transfers scale each channel by target / reference. Where a column
  // raises a channel, a pixel whose brightest scaled channel passes kShoulder is scaled
  // down whole so that it rolls off towards 255: highlights keep their hue and shading
  // instead of clipping one channel at a time.
  static constexpr int kShoulder = 215;
  void setHueLeft(RGBColor left, PointF leftPoint, RGBColor right, PointF rightPoint);
  void setHueLeft(RGBColor left, RGBColor right);
  void setHueWithLuminosityLeft(RGBColor left, RGBColor right, float strenght, int luminosityLeft,
                                int luminosityRight);
  void addLuminosity(int k);
  void setContrast(float c);
  void setContrast(float c, int medianLuminosity);
  void setContrast(float c, int medianLuminosity, int minLum, int maxLum);
  // setContrast(c, m) with m read per pixel from `medians` (one value a pixel, row
  // after row; any other size changes nothing): each pixel moves away from the
  // lightness around it rather than from one lightness for all. A channel pushed past
  // kShoulder rolls off below 255 as in applyWhiteHairsEffect.
  void setContrast(float c, const std::vector<uint8_t>& medians);
  void setSaturation(int s);
  void setFastBlur(int level, int pass);
  void doFastBlurAtX(int x, int Y, int level, bool direction);
  void applyWhiteHairsEffectWithLuminosity(int luminosity, float contrast, float desaturation, int medianLum);
  // The same with the lightening read per pixel from `luminosities` (one value a
  // pixel, row after row; any other size changes nothing). Both roll a channel lifted
  // past kShoulder off below 255 (never below its value before), so light strands keep
  // their shading instead of clipping into flat white.
  void applyWhiteHairsEffect(const std::vector<uint8_t>& luminosities, float desaturation);
  void autoContrastWithSrcRect(RectF rect);

  // Fields and properties.
  int m_width() const { return width_; }
  int m_height() const { return height_; }
  int bitmapBytesPerRow() const { return 4 * width_; }
  int bitmapByteCount() const { return height_ * bitmapBytesPerRow(); }
  float scale() const { return scale_; }
  bool hasMask() const { return !mask_.empty(); }
  uint8_t* m_imageData() { return data_.data(); }
  const uint8_t* m_imageData() const { return data_.data(); }
  // Null without a mask.
  uint8_t* m_maskData() { return mask_.empty() ? nullptr : mask_.data(); }
  const uint8_t* m_maskData() const { return mask_.empty() ? nullptr : mask_.data(); }

  bool useHardEncodedAverage() const { return useHardEncodedAverage_; }
  void setUseHardEncodedAverage(bool v) { useHardEncodedAverage_ = v; }
  RGBColor averageLeft() const { return averageLeft_; }
  void setAverageLeft(RGBColor c) { averageLeft_ = c; }
  RGBColor averageRight() const { return averageRight_; }
  void setAverageRight(RGBColor c) { averageRight_ = c; }
  int averageLuminosityLeft() const { return averageLuminosityLeft_; }
  void setAverageLuminosityLeft(int v) { averageLuminosityLeft_ = v; }
  int averageLuminosityRight() const { return averageLuminosityRight_; }
  void setAverageLuminosityRight(int v) { averageLuminosityRight_ = v; }

 private:
  struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
  };
  PixelRect pixelRect(RectF rect) const;
  bool allocate(float width, float height);
  // Draws the image's upright bitmap stretched over `out`, a cleared buffer of this size.
  void drawInto(const Image& image, std::vector<uint8_t>& out) const;
  // Calls fn(pixel) for each counted pixel of the rectangle: alpha != 0 and, with a
  // mask, mask alpha != 0.
  template <typename Fn>
  void forEachCountedPixel(const PixelRect& r, Fn fn) const {
    for (int y = r.y; y < r.y + r.height; ++y) {
      const size_t offset = 4 * (static_cast<size_t>(y) * width_ + r.x);
      const uint8_t* px = data_.data() + offset;
      const uint8_t* const end = px + 4 * static_cast<size_t>(r.width);
      if (mask_.empty()) {
        for (; px != end; px += 4) {
          if (px[0] != 0) fn(px);
        }
      } else {
        for (const uint8_t* m = mask_.data() + offset; px != end; px += 4, m += 4) {
          if (px[0] != 0 && m[0] != 0) fn(px);
        }
      }
    }
  }
  // Calls fn(pixel, mask alpha) for every pixel of alpha != 0 whose mask alpha is not 0:
  // the pixels a masked colour operation may change. Without a mask the mask alpha is 255.
  template <typename Fn>
  void forEachMaskedPixel(Fn fn) {
    uint8_t* px = data_.data();
    uint8_t* const end = px + data_.size();
    if (mask_.empty()) {
      for (; px != end; px += 4) {
        if (px[0] != 0) fn(px, uint8_t{255});
      }
      return;
    }
    const uint8_t* m = mask_.data();
    for (; px != end; px += 4, m += 4) {
      if (px[0] != 0 && m[0] != 0) fn(px, m[0]);
    }
  }
  void brightnessHistogram(const PixelRect& r, uint32_t (&bins)[256]) const;
  template <typename MedianAt>
  void contrastAround(float c, MedianAt medianAt, int minLum, int maxLum, bool rollOff);
  template <typename LuminosityAt>
  void whiteHairs(LuminosityAt luminosityAt, float desaturation);

  std::vector<uint8_t> data_;
  std::vector<uint8_t> mask_;
  int width_ = 0;
  int height_ = 0;
  float scale_ = 1.0f;
  bool useHardEncodedAverage_ = false;
  RGBColor averageLeft_;
  RGBColor averageRight_;
  int averageLuminosityLeft_ = 0;
  int averageLuminosityRight_ = 0;
};
