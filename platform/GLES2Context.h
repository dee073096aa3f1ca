// An offscreen OpenGL ES 2.0 context on the surfaceless EGL display, with one
// framebuffer object to draw into and a read-back straight into a picture. It shares
// nothing with other contexts (the engine's ES 1.1 contexts included). The context
// is used on one thread; a Current scope makes it current there and gives the
// thread's previous context back afterwards, so code around it keeps its own.
#pragma once

#include <GLES2/gl2.h>

#include <QImage>
#include <QString>
#include <memory>

class GLES2Context {
 public:
  // Makes the context current for the scope's life, then restores what was current.
  class Current {
   public:
    explicit Current(GLES2Context& context);
    ~Current();
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;
    bool ok() const { return ok_; }

   private:
    void* display_;
    void* draw_;
    void* read_;
    void* context_;
    bool ok_ = false;
  };

  // A context for OpenGL ES 2.0. Never null; isValid() says whether it is usable.
  static std::unique_ptr<GLES2Context> create();
  ~GLES2Context();
  GLES2Context(const GLES2Context&) = delete;
  GLES2Context& operator=(const GLES2Context&) = delete;

  bool isValid() const { return context_ != nullptr; }
  QString errorString() const { return error_; }

  // Whether the context's extension string names `name`. Needs the context current.
  bool hasExtension(const char* name) const;

  // The context's framebuffer of width x height (an RGBA texture at colour attachment
  // 0), bound; made again only when the size changes, leaving the texture bindings
  // as they were. False when GL refuses it. Needs the context current.
  bool prepareFramebuffer(int width, int height);
  int framebufferWidth() const { return framebufferWidth_; }
  int framebufferHeight() const { return framebufferHeight_; }

  // Reads the whole bound framebuffer into `picture` (framebuffer size, 32-bit
  // format), GL's row 0 into the picture's row 0. False on a size mismatch or a GL
  // error. Needs the context current.
  bool readPixels(QImage& picture);

 private:
  GLES2Context() = default;

  void* display_ = nullptr;  // EGLDisplay
  void* context_ = nullptr;  // EGLContext
  QString error_;
  GLuint framebuffer_ = 0;
  GLuint colour_ = 0;
  int framebufferWidth_ = 0;
  int framebufferHeight_ = 0;
  int bgraRead_ = -1;  // whether GL_BGRA_EXT reads work; -1 until known
};
