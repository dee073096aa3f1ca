#include "platform/GLES2Context.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <QtEndian>
#include <cstring>

#include "platform/EglDisplay.h"

GLES2Context::Current::Current(GLES2Context& context)
    : display_(eglGetCurrentDisplay()),
      draw_(eglGetCurrentSurface(EGL_DRAW)),
      read_(eglGetCurrentSurface(EGL_READ)),
      context_(eglGetCurrentContext()) {
  if (!context.isValid()) return;
  if (context_ == context.context_) {
    ok_ = true;
    return;
  }
  ok_ = eglMakeCurrent(static_cast<EGLDisplay>(context.display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                       static_cast<EGLContext>(context.context_)) == EGL_TRUE;
}

GLES2Context::Current::~Current() {
  if (eglGetCurrentContext() == static_cast<EGLContext>(context_)) return;
  if (context_ == EGL_NO_CONTEXT) {
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    return;
  }
  eglMakeCurrent(static_cast<EGLDisplay>(display_), static_cast<EGLSurface>(draw_), static_cast<EGLSurface>(read_),
                 static_cast<EGLContext>(context_));
}

std::unique_ptr<GLES2Context> GLES2Context::create() {
  std::unique_ptr<GLES2Context> c(new GLES2Context());
  EGLDisplay display = static_cast<EGLDisplay>(EglDisplay::surfaceless(&c->error_));
  if (display == EGL_NO_DISPLAY) return c;
  // The bound API is per thread; another library may have changed it.
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (eglChooseConfig(display, configAttribs, &config, 1, &count) != EGL_TRUE || count < 1) config = nullptr;
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) {
    c->error_ = QStringLiteral("eglCreateContext for ES 2 failed (EGL error 0x%1)").arg(eglGetError(), 0, 16);
    return c;
  }
  c->display_ = display;
  c->context_ = context;
  return c;
}

GLES2Context::~GLES2Context() {
  if (context_ == nullptr) return;
  {
    Current current(*this);
    if (current.ok()) {
      if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
      if (colour_ != 0) glDeleteTextures(1, &colour_);
    }
  }
  eglDestroyContext(static_cast<EGLDisplay>(display_), static_cast<EGLContext>(context_));
}

bool GLES2Context::hasExtension(const char* name) const {
  const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (all == nullptr) return false;
  const std::size_t length = std::strlen(name);
  for (const char* p = std::strstr(all, name); p != nullptr; p = std::strstr(p + 1, name)) {
    const bool startsWord = p == all || p[-1] == ' ';
    const bool endsWord = p[length] == ' ' || p[length] == '\0';
    if (startsWord && endsWord) return true;
  }
  return false;
}

bool GLES2Context::prepareFramebuffer(int width, int height) {
  if (!isValid() || width <= 0 || height <= 0) return false;
  if (framebuffer_ != 0 && width == framebufferWidth_ && height == framebufferHeight_) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
  }
  if (framebuffer_ == 0) glGenFramebuffers(1, &framebuffer_);
  if (colour_ == 0) glGenTextures(1, &colour_);
  framebufferWidth_ = framebufferHeight_ = 0;
  while (glGetError() != GL_NO_ERROR) {
  }
  // The caller's texture binding on the active unit is given back afterwards.
  GLint previousTexture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  // Stored as B, G, R, A where GL can draw into that, so that the read-back into a
  // 32-bit QImage is a plain copy; as R, G, B, A otherwise.
  const bool bgra = Q_BYTE_ORDER == Q_LITTLE_ENDIAN && hasExtension("GL_EXT_texture_format_BGRA8888");
  bool complete = false;
  for (GLenum format : {bgra ? GLenum(GL_BGRA_EXT) : GLenum(GL_RGBA), GLenum(GL_RGBA)}) {
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    complete = glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) break;
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
  if (!complete) return false;
  framebufferWidth_ = width;
  framebufferHeight_ = height;
  return true;
}

bool GLES2Context::readPixels(QImage& picture) {
  if (!isValid() || picture.width() != framebufferWidth_ || picture.height() != framebufferHeight_ ||
      picture.depth() != 32 || picture.bytesPerLine() != framebufferWidth_ * 4)
    return false;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  while (glGetError() != GL_NO_ERROR) {
  }
  // A 32-bit QImage holds B, G, R, A bytes on this little-endian machine: a BGRA read
  // fills it as it is; otherwise RGBA is read and swapped.
  if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && bgraRead_ != 0) {
    glReadPixels(0, 0, framebufferWidth_, framebufferHeight_, GL_BGRA_EXT, GL_UNSIGNED_BYTE, picture.bits());
    const bool worked = glGetError() == GL_NO_ERROR;
    if (bgraRead_ == -1) bgraRead_ = worked ? 1 : 0;
    if (worked) return true;
    if (bgraRead_ == 1) return false;
  }
  glReadPixels(0, 0, framebufferWidth_, framebufferHeight_, GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
  if (glGetError() != GL_NO_ERROR) return false;
  if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
    picture.rgbSwap();
  } else {
    // Each R, G, B, A word becomes the machine's A, R, G, B word.
    for (int y = 0; y < picture.height(); ++y) {
      auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
      for (int x = 0; x < picture.width(); ++x) row[x] = (row[x] >> 8) | (row[x] << 24);
    }
  }
  return true;
}
