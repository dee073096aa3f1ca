/*
 * Carries out one transformation run on a pooled OpenGL ES context. Each constructor and each
 * start takes a copy of the session when on the main thread. startTransformation and
 * runSynchronously let only one run proceed at a time by flipping running_ from false to true. run
 * clears the results, then calls openGLPass, which draws the photo through a fresh scene warped by
 * the subclass and reads the pixels back, and finally hands that picture to
 * doImageTransformOnImage. prepareRenderer does the same draw with a plain grey photo and no warp,
 * and the delegate is told on the main thread only while its alive token has not expired.
 */
#include "core/engine/KelvoTransformation.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <QCoreApplication>
#include <atomic>
#include <cmath>
#include <functional>

#include "core/engine/ChoicesManager.h"
#include "core/engine/ImageUtils.h"
#include "core/engine/KelvoScene.h"
#include "platform/BackgroundThreads.h"
#include "platform/GLES1Context.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

namespace {
// A run's drawing on the context's w x h framebuffer: `photo` over all of it through a
// fresh scene whose mesh `warp` deforms, then the framebuffer read back (null on failure).
QImage drawThroughMesh(GLES1Context& context, const Image& photo, int32_t w, int32_t h,
                       const std::function<void(KelvoScene&)>& warp) {
  glViewport(0, 0, w, h);
  {
    // The block ends the scene's life before the read-back, so its texture is released while the
    // run's context is still current, as destroying it after an upload requires.
    KelvoScene scene;
    scene.setImage(photo);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Call this before setGridSize: the first setViewportRect fixes viewSize, and the grid is laid
    // over viewSize.
    scene.setViewportRect(RectF(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)));
    // Cells are four points wide in pixels; a screen scale of 2 gives 8 x 8 pixel cells.
    const float cell = 4.0f * ImageUtils::getScreenScale();
    scene.setGridSize(SizeF(cell, cell));
    // The warp runs after the grid exists, since a scene without a grid ignores every warp.
    warp(scene);
    scene.render();
  }
  context.bindRenderbuffer(context.renderbuffer());
  return context.readPixels(w, h);
}
}  // namespace

KelvoTransformation::KelvoTransformation() { takeChoicesSnapshotIfOnMainThread(); }

KelvoTransformation::KelvoTransformation(const Image& image)
    : option_(-1),
      originalImage_(image),
      framebufferWidth_(image.bitmap().width()),
      framebufferHeight_(image.bitmap().height()) {
  takeChoicesSnapshotIfOnMainThread();
}

// The delegated constructor first sets option_ to -1; it is then overwritten here.
KelvoTransformation::KelvoTransformation(const Image& image, int32_t option) : KelvoTransformation(image) {
  useOption_ = true;
  option_ = option;
}

KelvoTransformation::~KelvoTransformation() = default;

void KelvoTransformation::doOpenGLTransformOnScene(KelvoScene& /*scene*/) {}

Image KelvoTransformation::doImageTransformOnImage(const Image& image) { return image; }

SizeF KelvoTransformation::getImageSize() const {
  return SizeF(static_cast<float>(framebufferWidth_), static_cast<float>(framebufferHeight_));
}

FaceAnalyzer KelvoTransformation::analyzedFace() const {
  FaceAnalyzer face;
  face.setImageSize(getImageSize());
  face.setOriginalEyeLPos(choices_.eyeLPos);
  face.setOriginalEyeRPos(choices_.eyeRPos);
  face.setOriginalMouthPos(choices_.mouthPos);
  face.setOriginalChinPos(choices_.chinPos);
  face.setOriginalEarLPos(choices_.earLPos);
  face.setOriginalEarRPos(choices_.earRPos);
  face.setOriginalEyebrowLPos(choices_.eyebrowLPos);
  face.setOriginalEyebrowRPos(choices_.eyebrowRPos);
  face.runAnalyzer();
  return face;
}

void KelvoTransformation::setDelegate(KelvoTransformationDelegate* delegate) {
  delegate_ = delegate;
  // The token is taken now, so finish can tell whether the delegate has been destroyed since.
  delegateAlive_ = delegate ? delegate->aliveToken() : std::weak_ptr<const void>();
}

void KelvoTransformation::takeChoicesSnapshotIfOnMainThread() {
  // Off the main thread the session may be changing under us: a secondary gets its
  // host's copy instead (SecondaryTransformation::setUp).
  if (QCoreApplication::instance() == nullptr || MainThread::isMainThread())
    choices_ = ChoicesManager::sharedManager().snapshot();
}

void KelvoTransformation::startTransformation() {
  bool idle = false;
  // Only the caller that turns false into true goes on; a second start logs and returns, leaving
  // the running run's results alone.
  if (!running_.compare_exchange_strong(idle, true)) {
    Log::write(QStringLiteral("KelvoTransformation: a run is already under way"));
    return;
  }
  takeChoicesSnapshotIfOnMainThread();
  // The lock gives null when the object is not owned by a std::shared_ptr.
  std::shared_ptr<KelvoTransformation> self = weak_from_this().lock();
  if (!self) {
    // Nothing would keep the object alive during the run.
    processedImage_ = Image();
    error_ = QStringLiteral("startTransformation needs a transformation owned by a std::shared_ptr");
    Log::write(error_);
    running_ = false;
    // The delegate is still told, so it sees the null image and the error.
    MainThread::postAndWait([this] { finish(); });
    return;
  }
  // The run's reference is normally the last one: the transformation ends on the
  // run's thread, once the callback has returned.
  BackgroundThreads::start([self = std::move(self)] {
    self->run();
    // running_ is cleared before the callback, so the delegate may start another run from inside
    // it.
    self->running_ = false;
    // The raw pointer keeps the posted call from holding a reference; self stays alive because
    // postAndWait blocks until finish returns.
    KelvoTransformation* t = self.get();
    MainThread::postAndWait([t] { t->finish(); });
  });
}

Image KelvoTransformation::runSynchronously() {
  bool idle = false;
  if (!running_.compare_exchange_strong(idle, true)) {
    Log::write(QStringLiteral("KelvoTransformation: a run is already under way"));
    return Image();
  }
  // The caller owns the object for the whole call, so no shared_ptr is needed here.
  run();
  running_ = false;
  return processedImage_;
}

void KelvoTransformation::finish() {
  if (delegate_ != nullptr && !delegateAlive_.expired()) delegate_->kelvoTransformationDidFinish(this);
}

void KelvoTransformation::run() {
  processedImage_ = Image();
  error_.clear();
  notice_.clear();
  const Image rendered = openGLPass();
  // openGLPass has already set error_, and processedImage_ stays null.
  if (rendered.isNull()) return;
  processedImage_ = doImageTransformOnImage(rendered);
  if (processedImage_.isNull()) error_ = QStringLiteral("the picture pass gave no image");
}

bool KelvoTransformation::prepareRenderer() {
  const GLES1Context::Pooled context = GLES1Context::checkOut();
  if (!context->isValid()) return false;
  const SizeF size = ImageUtils::getImageSizeForThisScreen();
  const auto w = static_cast<int32_t>(std::lround(size.width));
  // The working size is rounded to whole pixels, so 1170.4 becomes 1170.
  const auto h = static_cast<int32_t>(std::lround(size.height));
  if (context->prepareFramebuffer(w, h) != GL_FRAMEBUFFER_COMPLETE_OES) return false;
  // A plain photo of the working size drawn the way a run draws one (its texture's
  // storage then serves the run's photo).
  QImage photo(w, h, QImage::Format_ARGB32_Premultiplied);
  photo.fill(Qt::gray);
  // The empty warp draws the photo undeformed.
  return !drawThroughMesh(*context, Image(photo), w, h, [](KelvoScene&) {}).isNull();
}

Image KelvoTransformation::openGLPass() {
  // The run holds the context alone, on this thread, until the pass returns.
  const GLES1Context::Pooled context = GLES1Context::checkOut();
  if (!context->isValid()) {
    Log::write(context->failure() == GLES1Context::Failure::MakeCurrent
                   ? QStringLiteral("Failed to set ES context current")
                   : QStringLiteral("Failed to create ES context"));
    error_ = context->errorString();
    return Image();
  }
  const int32_t w = framebufferWidth_;
  const int32_t h = framebufferHeight_;
  // The framebuffer matches the photo's bitmap, or whatever the setters made of it.
  const GLenum status = context->prepareFramebuffer(w, h);
  if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
    Log::writef("Failed to make complete framebuffer object %x", status);
    // The status is printed in hex, so 36054 reads as 0x8cd6.
    error_ = QStringLiteral("no framebuffer of %1 x %2 pixels (status 0x%3)").arg(w).arg(h).arg(status, 0, 16);
    return Image();
  }
  QImage pixels =
      drawThroughMesh(*context, originalImage_, w, h, [this](KelvoScene& scene) { doOpenGLTransformOnScene(scene); });
  if (pixels.isNull()) {
    error_ = QStringLiteral("reading the framebuffer back failed");
    return Image();
  }
  // Upright and at scale 1, as doImageTransformOnImage expects.
  return Image(std::move(pixels), ImageOrientation::Up, 1.0f);
}
