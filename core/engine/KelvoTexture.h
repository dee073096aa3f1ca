// The photo as an OpenGL ES texture: the bitmap scaled to power-of-two sides (2 to
// 2048; a larger side gives an empty texture) in RGBA bytes with premultiplied
// alpha, bottom row first, so texture coordinate (0, 0) is the photo's bottom-left
// corner. Built on any thread; loadTexture() and destruction after an upload need
// the GL context of the upload current.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Image.h"

class KelvoTexture {
 public:
  // Builds the pixel data from the bitmap as stored (orientation not applied).
  explicit KelvoTexture(const Image& image);
  ~KelvoTexture();
  KelvoTexture(const KelvoTexture&) = delete;
  KelvoTexture& operator=(const KelvoTexture&) = delete;

  // The power-of-two side for an image side: the first of 2, 4, ..., 2048 that is
  // at least the side; 0 above 2048 (or for a side below 1).
  static uint32_t textureSide(int side);

  // Uploads the pixels into a new texture (linear filters) and frees them.
  void loadTexture();
  uint32_t textureName() const { return texId_; }

  uint32_t texId() const { return texId_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // R, G, B, A per pixel, bottom row first; emptied by loadTexture().
  const std::vector<uint8_t>& data() const { return data_; }
  // The pixel data is ready.
  bool tag() const { return tag_; }

 private:
  uint32_t texId_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::vector<uint8_t> data_;
  bool tag_ = false;
};
