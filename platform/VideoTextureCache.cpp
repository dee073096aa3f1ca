#include "platform/VideoTextureCache.h"

#include <GLES2/gl2ext.h>

#include "platform/GLES2Context.h"
#include "platform/camera/VideoSampleBuffer.h"

std::unique_ptr<VideoTextureCache> VideoTextureCache::create(const GLES2Context& context, QString* error) {
  if (!context.hasExtension("GL_EXT_texture_rg")) {
    if (error != nullptr) *error = QStringLiteral("OpenGL ES has no GL_EXT_texture_rg");
    return nullptr;
  }
  return std::unique_ptr<VideoTextureCache>(new VideoTextureCache());
}

VideoTextureCache::~VideoTextureCache() { flush(); }

void VideoTextureCache::flush() {
  for (Plane* plane : {&luma_, &chroma_}) {
    if (plane->name != 0) glDeleteTextures(1, &plane->name);
    *plane = Plane();
  }
}

GLenum VideoTextureCache::createLumaTexture(const VideoSampleBuffer& buffer) {
  if (buffer.isNull()) return GL_INVALID_VALUE;
  return load(luma_, GL_TEXTURE0, GL_RED_EXT, buffer.width(), buffer.height(), buffer.lumaPlane());
}

GLenum VideoTextureCache::createChromaTexture(const VideoSampleBuffer& buffer) {
  if (buffer.isNull()) return GL_INVALID_VALUE;
  return load(chroma_, GL_TEXTURE1, GL_RG_EXT, buffer.width() / 2, buffer.height() / 2, buffer.chromaPlane());
}

GLenum VideoTextureCache::load(Plane& plane, GLenum unit, GLenum format, int width, int height, const void* pixels) {
  while (glGetError() != GL_NO_ERROR) {
  }
  glActiveTexture(unit);
  if (plane.name == 0) glGenTextures(1, &plane.name);
  glBindTexture(GL_TEXTURE_2D, plane.name);
  // Rows are tightly packed, whatever their width.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (plane.width == width && plane.height == height) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) {
    plane.width = width;
    plane.height = height;
  } else {
    plane.width = plane.height = 0;
  }
  return error;
}
