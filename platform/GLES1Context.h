// An offscreen OpenGL ES 1.1 context on Mesa's surfaceless EGL platform (software
// rendering, no display or GPU), with the OES framebuffer-object calls it needs.
// A context belongs to the thread that creates it: create, make current, draw,
// read back and destroy it on that one thread. Contexts share no GL state, so
// several threads may each run their own at once.
#pragma once

#include <GLES/gl.h>

#include <QImage>
#include <QString>
#include <memory>

class GLES1Context {
 public:
  enum class Failure { None, NoDisplay, CreateContext, MakeCurrent };

  // Creates a context for OpenGL ES version 1 and makes it current on the calling
  // thread. Never null; failure() says whether it is usable.
  static std::unique_ptr<GLES1Context> create();

  ~GLES1Context();
  GLES1Context(const GLES1Context&) = delete;
  GLES1Context& operator=(const GLES1Context&) = delete;

  Failure failure() const { return failure_; }
  bool isValid() const { return failure_ == Failure::None; }
  // A readable reason when failure() is not None.
  QString errorString() const { return error_; }

  // Makes the context current on the calling thread (no window surface).
  bool makeCurrent();

  // Framebuffer object with an RGBA8 colour renderbuffer of width x height at
  // colour attachment 0, left bound. Returns the completeness status
  // (GL_FRAMEBUFFER_COMPLETE_OES when usable); names are 0 when not generated.
  GLenum createFramebuffer(GLsizei width, GLsizei height, GLuint* framebuffer, GLuint* renderbuffer);
  void bindFramebuffer(GLuint framebuffer);
  void bindRenderbuffer(GLuint renderbuffer);
  // Deletes the names that are not 0 and sets them to 0.
  void deleteFramebuffer(GLuint* framebuffer, GLuint* renderbuffer);

  // Reads the bound framebuffer's (0, 0, width, height) as RGBA bytes (bottom row
  // first) and returns it upright in Format_ARGB32_Premultiplied. A null image when
  // the size is not positive or a GL error is raised.
  QImage readPixels(GLsizei width, GLsizei height);

  // The largest renderbuffer side this context accepts.
  GLint maxRenderbufferSize();

 private:
  GLES1Context() = default;

  Failure failure_ = Failure::None;
  QString error_;
  void* display_ = nullptr;  // EGLDisplay
  void* context_ = nullptr;  // EGLContext
};
