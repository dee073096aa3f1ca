// The live screen's record toggle: slides in and out at a place that depends on the
// device (right edge on a tablet, bottom middle on a tall phone, bottom right on
// other phones) and, while recording, blinks its light every 0.5 s on
// Scheduler::current(). Emits touchUpInside() like any button. Main thread only.
#pragma once

#include "platform/Image.h"
#include "platform/ui/ImageButton.h"

class RecordButton : public ImageButton {
  Q_OBJECT

 public:
  static constexpr double kSlideDuration = 0.5;
  static constexpr double kBlinkInterval = 0.5;

  explicit RecordButton(QWidget* parent = nullptr);
  ~RecordButton() override;

  const Image& imageOn() const { return imageOn_; }
  const Image& imageOff() const { return imageOff_; }
  bool lightOn() const { return lightOn_; }
  bool isBlinking() const { return recordTimer_ != 0; }

  // Where the button's centre rests when shown and when hidden, for this device.
  PointF shownCenter() const;
  PointF hiddenCenter() const;
  void showAnimated(bool animated);
  void hideAnimated(bool animated);

  // Light on, then blinking until stopRecord().
  void startRecord();
  void recordTick();
  // Light off, no more blinking.
  void stopRecord();

 private:
  void moveCenter(PointF center, bool animated);
  void scheduleTick();

  Image imageOn_;
  Image imageOff_;
  bool lightOn_ = false;
  int recordTimer_ = 0;  // id of the pending tick, 0 when not blinking
};
