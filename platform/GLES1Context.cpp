#include "platform/GLES1Context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/glext.h>

#include <mutex>

namespace {

struct OesFunctions {
  PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = nullptr;
  PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers = nullptr;
  PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer = nullptr;
  PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers = nullptr;
  PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus = nullptr;

  bool complete() const {
    return genFramebuffers && bindFramebuffer && deleteFramebuffers && genRenderbuffers &&
           bindRenderbuffer && deleteRenderbuffers && renderbufferStorage && framebufferRenderbuffer &&
           checkFramebufferStatus;
  }
};

template <class F>
void load(F& f, const char* name) {
  f = reinterpret_cast<F>(eglGetProcAddress(name));
}

// The surfaceless display and the extension entry points are process-wide: the
// display is initialised once and never terminated, because terminating it would
// pull it from under the contexts of other threads.
struct Shared {
  EGLDisplay display = EGL_NO_DISPLAY;
  QString error;
  OesFunctions oes;
};

const Shared& shared() {
  static Shared s;
  static std::once_flag once;
  std::call_once(once, [] {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
      s.error = QStringLiteral("EGL has no eglGetPlatformDisplayEXT");
      return;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
      s.error = QStringLiteral("no surfaceless EGL display (EGL error 0x%1)").arg(eglGetError(), 0, 16);
      return;
    }
    s.display = display;
    load(s.oes.genFramebuffers, "glGenFramebuffersOES");
    load(s.oes.bindFramebuffer, "glBindFramebufferOES");
    load(s.oes.deleteFramebuffers, "glDeleteFramebuffersOES");
    load(s.oes.genRenderbuffers, "glGenRenderbuffersOES");
    load(s.oes.bindRenderbuffer, "glBindRenderbufferOES");
    load(s.oes.deleteRenderbuffers, "glDeleteRenderbuffersOES");
    load(s.oes.renderbufferStorage, "glRenderbufferStorageOES");
    load(s.oes.framebufferRenderbuffer, "glFramebufferRenderbufferOES");
    load(s.oes.checkFramebufferStatus, "glCheckFramebufferStatusOES");
  });
  return s;
}

}  // namespace

std::unique_ptr<GLES1Context> GLES1Context::create() {
  std::unique_ptr<GLES1Context> c(new GLES1Context());
  const Shared& s = shared();
  if (s.display == EGL_NO_DISPLAY) {
    c->failure_ = Failure::NoDisplay;
    c->error_ = s.error;
    return c;
  }
  if (!s.oes.complete()) {
    c->failure_ = Failure::NoDisplay;
    c->error_ = QStringLiteral("OpenGL ES has no OES framebuffer object calls");
    return c;
  }
  c->display_ = s.display;
  // The bound API is per thread; ES is the default but another library may have
  // changed it on this thread.
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                  EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (eglChooseConfig(s.display, configAttribs, &config, 1, &count) != EGL_TRUE || count < 1) config = nullptr;
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  EGLContext context = eglCreateContext(s.display, config, EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) {
    c->failure_ = Failure::CreateContext;
    c->error_ = QStringLiteral("eglCreateContext failed (EGL error 0x%1)").arg(eglGetError(), 0, 16);
    return c;
  }
  c->context_ = context;
  if (!c->makeCurrent()) {
    c->failure_ = Failure::MakeCurrent;
    c->error_ = QStringLiteral("eglMakeCurrent failed (EGL error 0x%1)").arg(eglGetError(), 0, 16);
  }
  return c;
}

GLES1Context::~GLES1Context() {
  if (context_ == nullptr) return;
  if (eglGetCurrentContext() == static_cast<EGLContext>(context_))
    eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(static_cast<EGLDisplay>(display_), static_cast<EGLContext>(context_));
}

bool GLES1Context::makeCurrent() {
  if (context_ == nullptr) return false;
  return eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(context_)) == EGL_TRUE;
}

GLenum GLES1Context::createFramebuffer(GLsizei width, GLsizei height, GLuint* framebuffer,
                                       GLuint* renderbuffer) {
  const OesFunctions& oes = shared().oes;
  *framebuffer = 0;
  *renderbuffer = 0;
  if (!isValid()) return 0;
  oes.genFramebuffers(1, framebuffer);
  oes.bindFramebuffer(GL_FRAMEBUFFER_OES, *framebuffer);
  oes.genRenderbuffers(1, renderbuffer);
  oes.bindRenderbuffer(GL_RENDERBUFFER_OES, *renderbuffer);
  oes.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
  oes.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, *renderbuffer);
  return oes.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
}

void GLES1Context::bindFramebuffer(GLuint framebuffer) {
  if (isValid()) shared().oes.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
}

void GLES1Context::bindRenderbuffer(GLuint renderbuffer) {
  if (isValid()) shared().oes.bindRenderbuffer(GL_RENDERBUFFER_OES, renderbuffer);
}

void GLES1Context::deleteFramebuffer(GLuint* framebuffer, GLuint* renderbuffer) {
  if (!isValid()) return;
  const OesFunctions& oes = shared().oes;
  if (*framebuffer != 0) oes.deleteFramebuffers(1, framebuffer);
  if (*renderbuffer != 0) oes.deleteRenderbuffers(1, renderbuffer);
  *framebuffer = 0;
  *renderbuffer = 0;
}

QImage GLES1Context::readPixels(GLsizei width, GLsizei height) {
  if (!isValid() || width <= 0 || height <= 0) return QImage();
  QImage rgba(width, height, QImage::Format_RGBA8888_Premultiplied);
  if (rgba.isNull()) return QImage();
  while (glGetError() != GL_NO_ERROR) {
  }
  // QImage rows are 4-byte aligned (width * 4 bytes each), as the pack alignment says.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.bits());
  if (glGetError() != GL_NO_ERROR) return QImage();
  // GL hands the bottom row first; flipping makes the picture upright.
  return rgba.mirrored(false, true).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

GLint GLES1Context::maxRenderbufferSize() {
  GLint size = 0;
  if (isValid()) glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &size);
  return size;
}
