// The photo as an OpenGL ES texture of power-of-two sides (2 to 2048; a larger side
// gives an empty texture): RGBA bytes with premultiplied alpha, bottom row first,
// the photo's pixels copied unscaled into the bottom-left corner and the padding
// beyond them transparent (the photo's last column and row repeated once, so that
// linear filtering at the photo's edge does not blend in the padding).
// loadTexture() sets the context's texture matrix so that texture coordinates 0 to
// 1 span the photo rather than the whole texture: (0, 0) is the photo's bottom-left
// corner and (1, 1) its top-right one. Built on any thread; loadTexture() and
// destruction after an upload need the GL context of the upload current. On a
// GLES1Context the name outlives the texture, kept for the context's next texture
// (see GLES1Context::keepSpareTexture); elsewhere destruction deletes it.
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

  // Uploads the pixels into a new texture (linear filters), frees them and points
  // the context's texture matrix at the photo's part of the texture.
  void loadTexture();
  uint32_t textureName() const { return texId_; }

  uint32_t texId() const { return texId_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // The photo's part of the texture, from its bottom-left corner (0 x 0 when the
  // texture is empty).
  uint32_t contentWidth() const { return contentWidth_; }
  uint32_t contentHeight() const { return contentHeight_; }
  // R, G, B, A per pixel, bottom row first; emptied by loadTexture().
  const std::vector<uint8_t>& data() const { return data_; }
  // The pixel data is ready.
  bool tag() const { return tag_; }

 private:
  uint32_t texId_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t contentWidth_ = 0;
  uint32_t contentHeight_ = 0;
  std::vector<uint8_t> data_;
  bool tag_ = false;
};
