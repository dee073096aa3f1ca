// Turns the planes of camera sample buffers into textures of the current GLES2
// context: the luma plane into a one-channel (red) texture on texture unit 0, the
// half-size chroma plane into a two-channel (red = Cb, green = Cr) texture on unit 1,
// both linear and clamped to the edge. The two textures are kept and overwritten in
// place by each frame of the same size. Needs GL_EXT_texture_rg. Create, use and
// destroy it with the same context current.
#pragma once

#include <GLES2/gl2.h>

#include <QString>
#include <memory>

class GLES2Context;
class VideoSampleBuffer;

class VideoTextureCache {
 public:
  // Null, with the reason in *error, when the context (current) cannot hold such
  // textures.
  static std::unique_ptr<VideoTextureCache> create(const GLES2Context& context, QString* error = nullptr);
  ~VideoTextureCache();
  VideoTextureCache(const VideoTextureCache&) = delete;
  VideoTextureCache& operator=(const VideoTextureCache&) = delete;

  // Loads the buffer's plane into its texture and leaves that texture bound on its
  // unit. Returns the GL error, GL_NO_ERROR when it worked.
  GLenum createLumaTexture(const VideoSampleBuffer& buffer);
  GLenum createChromaTexture(const VideoSampleBuffer& buffer);

  GLuint lumaTexture() const { return luma_.name; }
  GLuint chromaTexture() const { return chroma_.name; }

  // Deletes both textures; the next frame makes them again.
  void flush();

 private:
  struct Plane {
    GLuint name = 0;
    int width = 0;
    int height = 0;
  };
  VideoTextureCache() = default;
  static GLenum load(Plane& plane, GLenum unit, GLenum format, int width, int height, const void* pixels);

  Plane luma_;
  Plane chroma_;
};
