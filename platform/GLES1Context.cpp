#include "platform/GLES1Context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/EglDisplay.h"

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

// The extension entry points are process-wide, loaded once beside the shared display.
struct Shared {
  EGLDisplay display = EGL_NO_DISPLAY;
  QString error;
  OesFunctions oes;
};

const Shared& shared() {
  static Shared s;
  static std::once_flag once;
  std::call_once(once, [] {
    s.display = static_cast<EGLDisplay>(EglDisplay::surfaceless(&s.error));
    if (s.display == EGL_NO_DISPLAY) return;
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

// Idle contexts, none of them current on any thread. Never destroyed: at exit
// Mesa may already be torn down, and the process frees the contexts anyway.
struct Pool {
  std::mutex mutex;
  std::vector<std::unique_ptr<GLES1Context>> idle;
};

Pool& pool() {
  static Pool* p = new Pool;
  return *p;
}

// Pixel memory of read-back pictures, kept when the last copy of a picture is gone
// and lent to the next read-back of the same size: first writes to fresh pages
// fault, and the faults cost more than reading the framebuffer.
class PictureMemory {
 public:
  // Memory for `bytes` bytes, 16-byte aligned, or nullptr when out of memory.
  static uchar* take(std::size_t bytes) {
    {
      std::lock_guard lock(mutex());
      auto& spare = blocks();
      for (auto it = spare.begin(); it != spare.end(); ++it) {
        if (*reinterpret_cast<std::size_t*>(*it) == bytes) {
          uchar* block = *it;
          spare.erase(it);
          return block + kHeader;
        }
      }
    }
    auto* block = static_cast<uchar*>(std::malloc(kHeader + bytes));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = bytes;
    return block + kHeader;
  }

  // The picture's cleanup: keeps the memory, or frees it when enough is kept.
  static void give(void* pixels) {
    uchar* block = static_cast<uchar*>(pixels) - kHeader;
    std::lock_guard lock(mutex());
    auto& spare = blocks();
    if (spare.size() == kMaxSpare) {
      std::free(spare.front());
      spare.erase(spare.begin());
    }
    spare.push_back(block);
  }

 private:
  static constexpr std::size_t kHeader = 16;  // the size, keeping the pixels aligned
  static constexpr std::size_t kMaxSpare = 4;
  static std::mutex& mutex() {
    static auto* m = new std::mutex;  // pictures may outlive static destruction
    return *m;
  }
  static std::vector<uchar*>& blocks() {
    static auto* b = new std::vector<uchar*>;
    return *b;
  }
};

// The context makeCurrent() last made current on this thread.
thread_local GLES1Context* tlsCurrent = nullptr;

// Enough for every core to run a transformation at once; more idle contexts
// would only hold memory.
std::size_t maxIdle() { return std::max(2u, std::thread::hardware_concurrency()); }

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

GLES1Context::Pooled GLES1Context::checkOut() {
  std::unique_ptr<GLES1Context> reused;
  {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (!p.idle.empty()) {
      reused = std::move(p.idle.back());
      p.idle.pop_back();
    }
  }
  if (reused && reused->makeCurrent()) {
    reused->resetState();
    return Pooled(reused.release());
  }
  // No idle context, or one that can no longer be made current (then dropped).
  reused.reset();
  return Pooled(create().release());
}

int GLES1Context::idleCount() {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  return static_cast<int>(p.idle.size());
}

void GLES1Context::PoolReturn::operator()(GLES1Context* context) const {
  std::unique_ptr<GLES1Context> owned(context);
  if (!owned || !owned->isValid()) return;
  // Another thread can only make it current once this one has let it go.
  owned->releaseCurrent();
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  if (p.idle.size() < maxIdle()) p.idle.push_back(std::move(owned));
}

GLES1Context::~GLES1Context() {
  if (tlsCurrent == this) tlsCurrent = nullptr;
  if (context_ == nullptr) return;
  // The context's framebuffer and textures go with it: it shares no objects.
  releaseCurrent();
  eglDestroyContext(static_cast<EGLDisplay>(display_), static_cast<EGLContext>(context_));
}

void GLES1Context::releaseCurrent() {
  if (tlsCurrent == this) tlsCurrent = nullptr;
  if (context_ != nullptr && eglGetCurrentContext() == static_cast<EGLContext>(context_))
    eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void GLES1Context::resetState() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (GLenum cap : {GL_BLEND, GL_TEXTURE_2D, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_CULL_FACE})
    glDisable(cap);
  for (GLenum array : {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY})
    glDisableClientState(array);
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  while (glGetError() != GL_NO_ERROR) {
  }
}

bool GLES1Context::makeCurrent() {
  if (context_ == nullptr) return false;
  if (eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                     static_cast<EGLContext>(context_)) != EGL_TRUE)
    return false;
  tlsCurrent = this;
  return true;
}

GLES1Context* GLES1Context::current() {
  // Someone may have made another context current behind our back.
  if (tlsCurrent != nullptr && eglGetCurrentContext() != static_cast<EGLContext>(tlsCurrent->context_))
    tlsCurrent = nullptr;
  return tlsCurrent;
}

GLuint GLES1Context::takeSpareTexture() {
  const GLuint name = spareTexture_;
  spareTexture_ = 0;
  return name;
}

void GLES1Context::keepSpareTexture(GLuint name) {
  if (name == 0) return;
  if (spareTexture_ == 0) spareTexture_ = name;
  else glDeleteTextures(1, &name);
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

GLenum GLES1Context::prepareFramebuffer(GLsizei width, GLsizei height) {
  if (!isValid()) return 0;
  if (framebuffer_ != 0 && width == framebufferWidth_ && height == framebufferHeight_) {
    const OesFunctions& oes = shared().oes;
    oes.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer_);
    return oes.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
  }
  // Another size is made from scratch: storage of a size GL refuses would leave
  // the old, complete storage in place.
  deleteFramebuffer(&framebuffer_, &renderbuffer_);
  framebufferWidth_ = framebufferHeight_ = 0;
  const GLenum status = createFramebuffer(width, height, &framebuffer_, &renderbuffer_);
  if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
    deleteFramebuffer(&framebuffer_, &renderbuffer_);
    return status;
  }
  framebufferWidth_ = width;
  framebufferHeight_ = height;
  return status;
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
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  uchar* pixels = PictureMemory::take(rowBytes * static_cast<std::size_t>(height));
  if (pixels == nullptr) return QImage();
  QImage upright(pixels, width, height, static_cast<qsizetype>(rowBytes), QImage::Format_ARGB32_Premultiplied,
                 &PictureMemory::give, pixels);
  if (upright.isNull()) {
    PictureMemory::give(pixels);
    return QImage();
  }
  readBuffer_.resize(rowBytes * static_cast<std::size_t>(height));
  while (glGetError() != GL_NO_ERROR) {
  }
  // Rows of width * 4 bytes are 4-byte aligned, as the pack alignment says.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readBuffer_.data());
  if (glGetError() != GL_NO_ERROR) return QImage();
  // GL hands the bottom row first: row y lands on the image's row height - 1 - y,
  // R, G, B, A bytes becoming the image's native ARGB words in the same pass.
  for (GLsizei y = 0; y < height; ++y) {
    const uint8_t* src = readBuffer_.data() + static_cast<std::size_t>(y) * rowBytes;
    auto* dst = reinterpret_cast<QRgb*>(upright.scanLine(height - 1 - y));
    for (GLsizei x = 0; x < width; ++x, src += 4)
      dst[x] = (QRgb(src[3]) << 24) | (QRgb(src[0]) << 16) | (QRgb(src[1]) << 8) | QRgb(src[2]);
  }
  return upright;
}

GLint GLES1Context::maxRenderbufferSize() {
  GLint size = 0;
  if (isValid()) glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &size);
  return size;
}
