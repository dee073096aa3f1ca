#include "core/engine/KelvoTexture.h"

#include <GLES/gl.h>

#include <cstring>
#include <mutex>

#include "platform/GLES1Context.h"

namespace {

// Pixel buffers of uploaded textures, kept for the textures built next: a fresh
// buffer of megabytes per run costs more in page faults, and in the kernel's
// work to unmap it again, than the copy into it.
class SpareBuffers {
 public:
  static SpareBuffers& shared() {
    static SpareBuffers* s = new SpareBuffers;  // outlives every texture
    return *s;
  }

  std::vector<uint8_t> take() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    std::vector<uint8_t> buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
  }

  void give(std::vector<uint8_t>&& buffer) {
    if (buffer.capacity() == 0) return;
    std::vector<uint8_t> kept = std::move(buffer);
    buffer = std::vector<uint8_t>();
    std::lock_guard lock(mutex_);
    if (spare_.size() < kMaxSpare) spare_.push_back(std::move(kept));
  }

 private:
  static constexpr std::size_t kMaxSpare = 4;
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> spare_;
};

}  // namespace

uint32_t KelvoTexture::textureSide(int side) {
  if (side < 1) return 0;
  for (uint32_t s = 2; s <= 2048; s *= 2)
    if (static_cast<uint32_t>(side) <= s) return s;
  return 0;
}

KelvoTexture::KelvoTexture(const Image& image) {
  const QImage& bitmap = image.bitmap();
  width_ = textureSide(bitmap.width());
  height_ = textureSide(bitmap.height());
  tag_ = true;
  if (width_ == 0 || height_ == 0) return;
  // Working photos already are premultiplied ARGB; anything else is converted once.
  const QImage argb = bitmap.format() == QImage::Format_ARGB32_Premultiplied
                          ? bitmap
                          : bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const std::size_t texRow = static_cast<std::size_t>(width_) * 4;
  data_ = SpareBuffers::shared().take();
  if (argb.isNull()) {
    // Out of memory while converting: a transparent texture.
    data_.assign(texRow * height_, 0);
    return;
  }
  data_.resize(texRow * height_);
  const int w = argb.width();
  const int h = argb.height();
  contentWidth_ = static_cast<uint32_t>(w);
  contentHeight_ = static_cast<uint32_t>(h);
  const std::size_t contentBytes = static_cast<std::size_t>(w) * 4;
  // One pass: the photo's row h - 1 - r becomes texture row r, native ARGB words
  // becoming R, G, B, A bytes; every byte of the padding is written too, since a
  // reused buffer holds an earlier picture.
  for (int r = 0; r < h; ++r) {
    const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(h - 1 - r));
    uint8_t* row = data_.data() + static_cast<std::size_t>(r) * texRow;
    uint8_t* dst = row;
    for (int x = 0; x < w; ++x, dst += 4) {
      const QRgb p = src[x];
      dst[0] = static_cast<uint8_t>(p >> 16);
      dst[1] = static_cast<uint8_t>(p >> 8);
      dst[2] = static_cast<uint8_t>(p);
      dst[3] = static_cast<uint8_t>(p >> 24);
    }
    if (contentBytes < texRow) {
      std::memcpy(dst, dst - 4, 4);
      std::memset(dst + 4, 0, texRow - contentBytes - 4);
    }
  }
  uint8_t* above = data_.data() + static_cast<std::size_t>(h) * texRow;
  if (static_cast<uint32_t>(h) < height_) {
    std::memcpy(above, above - texRow, texRow);
    std::memset(above + texRow, 0, (height_ - static_cast<uint32_t>(h) - 1) * texRow);
  }
}

KelvoTexture::~KelvoTexture() {
  SpareBuffers::shared().give(std::move(data_));
  if (texId_ == 0) return;
  GLuint name = texId_;
  if (GLES1Context* context = GLES1Context::current()) context->keepSpareTexture(name);
  else glDeleteTextures(1, &name);
}

void KelvoTexture::loadTexture() {
  GLES1Context* context = GLES1Context::current();
  GLuint name = context != nullptr ? context->takeSpareTexture() : 0;
  if (name == 0) glGenTextures(1, &name);
  texId_ = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, data_.empty() ? nullptr : data_.data());
  SpareBuffers::shared().give(std::move(data_));
  glBindTexture(GL_TEXTURE_2D, 0);
  // Texture coordinates span the photo, not the padding. Powers of two scale exactly.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  if (contentWidth_ != 0 && contentHeight_ != 0)
    glScalef(static_cast<float>(contentWidth_) / static_cast<float>(width_),
             static_cast<float>(contentHeight_) / static_cast<float>(height_), 1.0f);
  glMatrixMode(GL_MODELVIEW);
}
