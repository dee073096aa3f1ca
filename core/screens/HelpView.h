// The instruction banner at the top of the markers screen: a text and up to two
// pictures on a dark band that slides down into its resting frame and back up out
// of sight. Build it with the resting frame; it starts hidden above the screen.
// Main thread only.
#pragma once

#include <QPointer>
#include <QString>

#include "platform/Image.h"
#include "platform/ui/ImageView.h"

class QLabel;

class HelpView : public View {
  Q_OBJECT

 public:
  // `frame` is the banner's resting frame (initFrame).
  explicit HelpView(const RectF& frame, QWidget* parent = nullptr);
  ~HelpView() override;

  QLabel* message() const { return message_; }
  void setMessage(const QString& text);
  // Either picture may be null; both slots are 71 points wide all the same, and the
  // banner grows to 80 points high.
  void setImageLeft(const Image& left, const Image& right);
  ImageView* leftImageView() const { return leftImageView_.data(); }
  ImageView* rightImageView() const { return rightImageView_.data(); }

  // Slides the banner into its resting frame; the flag has no effect.
  void openMessageWithDelay(bool delay);
  // Slides it back up out of sight, then hides it.
  void closeMessage();

  RectF initFrame() const { return initFrame_; }
  void setInitFrame(const RectF& frame) { initFrame_ = frame; }

  static constexpr float kImageSlot = 71.0f;

 private:
  RectF hiddenFrame() const;
  ImageView* makeImageView();

  QLabel* message_ = nullptr;
  QPointer<ImageView> leftImageView_;
  QPointer<ImageView> rightImageView_;
  RectF initFrame_;
};
