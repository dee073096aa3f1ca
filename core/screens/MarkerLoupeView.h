// The lens that opens above the finger while a Pointer is dragged: it shows the photo
// under the finger at the preview's scale inside the mask picture's shape, the
// pointer's picture at its centre, the overlay picture on top, and a text bubble
// (a sibling view in the loupe's parent, made by createMessageView()). It is framed
// at the mask picture's size. setPosition() takes the finger in preview points, so
// the parent view must share the preview's origin; the lens and its bubble are kept
// whole inside the parent view. Main thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

#include "platform/Image.h"
#include "platform/ui/ImageView.h"

class KelvoMarksViewController;

class MarkerLoupeView : public View {
  Q_OBJECT

 public:
  // How far above its frame the open lens shows (its transform while shown).
  static constexpr float kShownLift = 30.0f;

  // The photo, then the picture names of the mask, the overlay and the pointer.
  MarkerLoupeView(const Image& image, const QString& mask, const QString& overlay, const QString& pointer,
                  QWidget* parent = nullptr);
  ~MarkerLoupeView() override;

  // The photo's size in points at the preview's scale, and photo pixels per point.
  SizeF imageSize() const { return imageSize_; }
  float imageScale() const { return imageScale_; }
  // Where the photo's top-left corner lies inside the loupe, in points.
  PointF imageOrigin() const { return imageOrigin_; }

  // Builds the bubble in the loupe's parent view; call once the loupe has a parent.
  void createMessageView();
  ImageView* messageView() const { return messageView_.data(); }
  QLabel* messageLabel() const { return messageLabel_.data(); }

  void setPosition(PointF p);
  void setText(const QString& text);
  void show();
  void hide();
  void setInvert(bool inverted);
  void setRotation(float angle);

  bool isShowing() const { return isVisible_; }
  bool isInverted() const { return isInverted_; }
  float currentAngle() const { return currentAngle_; }
  // The transform of the pointer picture at the centre (rotation, mirror).
  const ViewTransform& pointerTransform() const { return pointerTransform_; }
  const Image& pointer() const { return pointerImage_; }

  KelvoMarksViewController* parentViewController() const;
  void setParentViewController(KelvoMarksViewController* controller);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void updatePointerTransform();

  Image photo_;
  Image mask_;
  Image overlay_;
  Image pointerImage_;
  SizeF imageSize_;
  float imageScale_ = 1.0f;
  PointF imageOrigin_;
  ViewTransform pointerTransform_;
  QPointer<ImageView> messageView_;
  QPointer<QLabel> messageLabel_;
  // Not owned; a QObject pointer so that this header need not know the screen.
  QPointer<QObject> parentViewController_;
  bool isVisible_ = false;
  bool isInverted_ = false;
  float currentAngle_ = 0.0f;
};
