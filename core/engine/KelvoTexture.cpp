#include "core/engine/KelvoTexture.h"

#include <GLES/gl.h>

#include <cstring>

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
  if (width_ != 0 && height_ != 0) {
    const int w = static_cast<int>(width_);
    const int h = static_cast<int>(height_);
    // Stretched over the whole texture (aspect not kept), bottom row first so that
    // texture coordinate (0, 0) is the photo's bottom-left corner.
    QImage filled = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .mirrored(false, true)
                        .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (filled.width() == w && filled.height() == h) {
      data_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
      for (int y = 0; y < h; ++y)
        std::memcpy(data_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4,
                    filled.constScanLine(y), static_cast<std::size_t>(w) * 4);
    } else {
      // Out of memory while scaling: a transparent texture of the right size.
      data_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    }
  }
  tag_ = true;
}

KelvoTexture::~KelvoTexture() {
  if (texId_ != 0) {
    GLuint name = texId_;
    glDeleteTextures(1, &name);
  }
}

void KelvoTexture::loadTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  texId_ = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, data_.empty() ? nullptr : data_.data());
  std::vector<uint8_t>().swap(data_);
  glBindTexture(GL_TEXTURE_2D, 0);
}
