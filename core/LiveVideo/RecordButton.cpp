#include "core/LiveVideo/RecordButton.h"

#include "core/engine/ScreenUtils.h"
#include "platform/DeviceProfile.h"
#include "platform/ResourceLoader.h"
#include "platform/Scheduler.h"
#include "platform/ui/Animator.h"

RecordButton::RecordButton(QWidget* parent) : ImageButton(parent) {
  imageOn_ = ResourceLoader::imageNamed(QStringLiteral("live-bt-record-on.png"));
  imageOff_ = ResourceLoader::imageNamed(QStringLiteral("live-bt-record-off.png"));
  setFrame(RectF(PointF(), imageOn_.size()));
  setImage(imageOff_);
}

RecordButton::~RecordButton() {
  if (recordTimer_ != 0) Scheduler::current().cancel(recordTimer_);
}

PointF RecordButton::shownCenter() const {
  const DeviceProfile profile = DeviceProfile::current();
  const float w = frame().width(), h = frame().height();
  const SizeF screen = profile.screenBounds;
  if (profile.isTablet()) return PointF(screen.width - w / 2.0f - 10.0f, screen.height / 2.0f);
  if (haveLongScreen()) return PointF(screen.width / 2.0f, screen.height - h / 2.0f - 10.0f);
  return PointF(screen.width - w / 2.0f - 10.0f, screen.height - h / 2.0f - 10.0f);
}

PointF RecordButton::hiddenCenter() const {
  const DeviceProfile profile = DeviceProfile::current();
  const float w = frame().width(), h = frame().height();
  const SizeF screen = profile.screenBounds;
  if (profile.isTablet()) return PointF(screen.width + w / 2.0f, screen.height / 2.0f);
  if (haveLongScreen()) return PointF(screen.width / 2.0f, screen.height + h / 2.0f);
  return PointF(screen.width - w / 2.0f - 10.0f, screen.height + h / 2.0f);
}

void RecordButton::showAnimated(bool animated) { moveCenter(shownCenter(), animated); }

void RecordButton::hideAnimated(bool animated) { moveCenter(hiddenCenter(), animated); }

void RecordButton::moveCenter(PointF center, bool animated) {
  if (animated) Animator::animate(kSlideDuration, [this, center] { setCenter(center); });
  else setCenter(center);
}

void RecordButton::startRecord() {
  setImage(imageOn_);
  lightOn_ = true;
  if (recordTimer_ != 0) Scheduler::current().cancel(recordTimer_);
  scheduleTick();
}

void RecordButton::scheduleTick() {
  recordTimer_ = Scheduler::current().callAfter(kBlinkInterval, [this] {
    recordTick();
    scheduleTick();
  });
}

void RecordButton::recordTick() {
  lightOn_ = !lightOn_;
  setImage(lightOn_ ? imageOn_ : imageOff_);
}

void RecordButton::stopRecord() {
  if (recordTimer_ != 0) Scheduler::current().cancel(recordTimer_);
  recordTimer_ = 0;
  setImage(imageOff_);
}
