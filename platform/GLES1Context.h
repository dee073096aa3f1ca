// An offscreen OpenGL ES 1.1 context on Mesa's surfaceless EGL platform (software
// rendering, no display or GPU), with the OES framebuffer-object calls it needs.
// A context is current on at most one thread: whoever holds it makes it current,
// draws, reads back and lets it go on that one thread. Contexts share no GL state,
// so several threads may each run their own at once.
//
// checkOut() lends a context from a process-wide pool of idle ones: a fresh context
// compiles its drawing code on its first draw, which costs more than a whole run
// on a context that has drawn before. A pooled context comes back with the state of
// a new context (see checkOut) and keeps its framebuffer for the next run.
#pragma once

#include <GLES/gl.h>

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class GLES1Context {
 public:
  enum class Failure { None, NoDisplay, CreateContext, MakeCurrent };

  // Hands a checked-out context back to the pool when its holder lets it go.
  struct PoolReturn {
    void operator()(GLES1Context* context) const;
  };
  using Pooled = std::unique_ptr<GLES1Context, PoolReturn>;

  // Creates a context for OpenGL ES version 1 and makes it current on the calling
  // thread. Never null; failure() says whether it is usable.
  static std::unique_ptr<GLES1Context> create();

  // An idle context of the pool (or a new one when none is idle), current on the
  // calling thread and held exclusively until the returned pointer is released,
  // which must happen on the same thread. A reused context has the state of a new
  // one: identity matrices, blending and texturing off, client arrays off, no
  // texture bound, white colour, default texture environment, transparent black
  // clear colour, no pending GL error. Never null; check isValid(). A context that
  // failed is destroyed on release instead of going back to the pool.
  static Pooled checkOut();
  // Idle contexts currently kept by the pool.
  static int idleCount();

  ~GLES1Context();
  GLES1Context(const GLES1Context&) = delete;
  GLES1Context& operator=(const GLES1Context&) = delete;

  Failure failure() const { return failure_; }
  bool isValid() const { return failure_ == Failure::None; }
  // A readable reason when failure() is not None.
  QString errorString() const { return error_; }

  // Makes the context current on the calling thread (no window surface).
  bool makeCurrent();
  // The context of this class current on the calling thread, or nullptr.
  static GLES1Context* current();

  // A texture name an earlier texture of this context left behind, or 0. Loading a
  // picture of the same size into it reuses its storage, which a new texture would
  // have to allocate and clear first.
  GLuint takeSpareTexture();
  // Keeps a texture name of this context, no longer used, for takeSpareTexture()
  // (one is kept; the name is deleted when one is kept already).
  void keepSpareTexture(GLuint name);

  // Framebuffer object with an RGBA8 colour renderbuffer of width x height at
  // colour attachment 0, left bound. Returns the completeness status
  // (GL_FRAMEBUFFER_COMPLETE_OES when usable); names are 0 when not generated.
  GLenum createFramebuffer(GLsizei width, GLsizei height, GLuint* framebuffer, GLuint* renderbuffer);
  void bindFramebuffer(GLuint framebuffer);
  void bindRenderbuffer(GLuint renderbuffer);
  // Deletes the names that are not 0 and sets them to 0.
  void deleteFramebuffer(GLuint* framebuffer, GLuint* renderbuffer);

  // The context's own framebuffer of width x height, kept across runs: made on
  // first use and remade only when the size changes, left bound. Returns the
  // completeness status; an incomplete framebuffer is deleted again.
  GLenum prepareFramebuffer(GLsizei width, GLsizei height);
  GLuint framebuffer() const { return framebuffer_; }
  GLuint renderbuffer() const { return renderbuffer_; }

  // Reads the bound framebuffer's (0, 0, width, height) and returns it upright in
  // Format_ARGB32_Premultiplied. A null image when the size is not positive or a GL
  // error is raised. The picture's memory serves later read-backs once every copy
  // of it is gone.
  QImage readPixels(GLsizei width, GLsizei height);

  // The largest renderbuffer side this context accepts.
  GLint maxRenderbufferSize();

 private:
  GLES1Context() = default;
  // Puts the GL state a run relies on back to that of a new context.
  void resetState();
  void releaseCurrent();

  Failure failure_ = Failure::None;
  QString error_;
  void* display_ = nullptr;  // EGLDisplay
  void* context_ = nullptr;  // EGLContext
  GLuint framebuffer_ = 0;
  GLuint renderbuffer_ = 0;
  GLsizei framebufferWidth_ = 0;
  GLsizei framebufferHeight_ = 0;
  GLuint spareTexture_ = 0;
  std::vector<uint8_t> readBuffer_;  // GL's bottom-up rows, reused across reads
};
