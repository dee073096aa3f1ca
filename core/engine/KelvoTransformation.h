// Base of every face effect: runs one effect on one photo. The run holds an
// offscreen OpenGL ES 1.1 context of the process-wide pool (GLES1Context::checkOut)
// for the whole OpenGL pass, draws into a framebuffer the photo's size, lays the
// photo on a KelvoScene, lets the subclass warp the mesh (doOpenGLTransformOnScene), renders,
// reads the pixels back upright, lets the subclass rework the picture
// (doImageTransformOnImage) and keeps the result.
//
// startTransformation() runs on a thread of its own and tells the delegate on the
// main thread, while the run waits; the object must then be owned by a
// std::shared_ptr, which the run holds until it ends. runSynchronously() does the
// same work on the calling thread without the callback. One run at a time.
// Background work reads the session from choices(), a copy taken on the main thread
// when the transformation is made and again when it is started.
#pragma once

#include <QString>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/engine/ChoicesSnapshot.h"
#include "core/engine/FaceAnalyzer.h"
#include "core/engine/KelvoTransformationDelegate.h"
#include "core/engine/RandomSource.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

class KelvoScene;

class KelvoTransformation : public std::enable_shared_from_this<KelvoTransformation> {
 public:
  // A bare transformation to serve inside a host (see SecondaryTransformation):
  // no photo, framebuffer 0 x 0, option 0, useOption false.
  KelvoTransformation();
  // option -1, useOption false; framebuffer = the bitmap's width and height.
  explicit KelvoTransformation(const Image& image);
  // useOption true with this option.
  KelvoTransformation(const Image& image, int32_t option);
  virtual ~KelvoTransformation();
  KelvoTransformation(const KelvoTransformation&) = delete;
  KelvoTransformation& operator=(const KelvoTransformation&) = delete;

  // Hooks of the effects, both called on the run's thread.
  // Warps the scene's mesh (pixels, origin bottom left, y up); the base does nothing.
  virtual void doOpenGLTransformOnScene(KelvoScene& scene);
  // Reworks the rendered picture (upright, scale 1, premultiplied alpha) and
  // returns the result; the base returns its argument.
  virtual Image doImageTransformOnImage(const Image& image);

  // Starts the run on a new thread (BackgroundThreads, which a program waits for
  // before it ends) and returns at once. Call on the main thread.
  void startTransformation();
  // The same run on the calling thread; no delegate callback. Returns getImage().
  Image runSynchronously();
  // Readies a pooled context for the first run of the process, on the calling thread:
  // its framebuffer at the working size of this screen and a first draw and read-back
  // as a run does them, which is when the software renderer compiles its drawing code.
  // Run it in the background while the photo loads, and the first effect costs what
  // later ones cost. False when no usable context could be had.
  static bool prepareRenderer();

  // The result; null before a run has ended and after a failed run.
  Image getImage() const { return processedImage_; }
  // Why the last run gave no result; empty after a successful run.
  QString error() const { return error_; }
  // What the person should be told about a result that was made but leaves out part of
  // what they asked for (the string table's "<notice> title" and "<notice> text" say
  // it); empty when the effect did all of it. Set by the effect during its run (a host
  // passes on its secondaries'); cleared when a run starts.
  QString notice() const { return notice_; }
  void setNotice(const QString& notice) { notice_ = notice; }
  SizeF getImageSize() const;
  Image getOriginalImage() const { return originalImage_; }

  KelvoTransformationDelegate* delegate() const { return delegate_; }
  // Not owned.
  void setDelegate(KelvoTransformationDelegate* delegate);
  bool useOption() const { return useOption_; }
  void setUseOption(bool useOption) { useOption_ = useOption; }
  int32_t option() const { return option_; }
  void setOption(int32_t option) { option_ = option; }
  int32_t framebufferWidth() const { return framebufferWidth_; }
  void setFramebufferWidth(int32_t width) { framebufferWidth_ = width; }
  int32_t framebufferHeight() const { return framebufferHeight_; }
  void setFramebufferHeight(int32_t height) { framebufferHeight_ = height; }
  const Image& additionalImage() const { return additionalImage_; }
  void setAdditionalImage(const Image& image) { additionalImage_ = image; }
  const QVariantMap& additionalInfos() const { return additionalInfos_; }
  void setAdditionalInfos(const QVariantMap& infos) { additionalInfos_ = infos; }

  // The session as the run sees it (marker points in the top-left frame).
  const ChoicesSnapshot& choices() const { return choices_; }
  void setChoices(const ChoicesSnapshot& choices) { choices_ = choices; }

  // The face model of the session's markers (all eight; those not placed stay at
  // (0, 0)) on this photo size, analysed.
  FaceAnalyzer analyzedFace() const;

  // Where the effect's chance choices come from: the system source unless one was
  // set. A secondary draws from its host's.
  RandomSource& randomSource() const { return *randomSource_; }
  const std::shared_ptr<RandomSource>& sharedRandomSource() const { return randomSource_; }
  // nullptr goes back to the system source.
  void setRandomSource(std::shared_ptr<RandomSource> source) {
    randomSource_ = source ? std::move(source) : RandomSource::system();
  }

 private:
  void run();
  // Renders the photo through the mesh hook; null image (and error_) on failure.
  Image openGLPass();
  void finish();
  void takeChoicesSnapshotIfOnMainThread();

  KelvoTransformationDelegate* delegate_ = nullptr;
  std::weak_ptr<const void> delegateAlive_;
  bool useOption_ = false;
  int32_t option_ = 0;
  Image originalImage_;
  Image processedImage_;
  QString error_;
  QString notice_;
  int32_t framebufferWidth_ = 0;
  int32_t framebufferHeight_ = 0;
  Image additionalImage_;
  QVariantMap additionalInfos_;
  ChoicesSnapshot choices_;
  std::shared_ptr<RandomSource> randomSource_ = RandomSource::system();
  std::atomic<bool> running_{false};
};
