// Shows an Image in its bounds by a content mode, or cycles animation frames on
// Scheduler::current(). Takes no touches unless enabled, as on the phone. A still
// image is drawn once into a picture of the view's size and then copied at each paint,
// so that views repainted often (under a scrolling grid) do not scale it again.
#pragma once

#include <QList>
#include <QPainter>

#include "platform/Image.h"
#include "platform/ui/View.h"

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, TopLeft };

class ImageView : public View {
  Q_OBJECT

 public:
  explicit ImageView(QWidget* parent = nullptr);
  // Framed at (0, 0) at the image's own size in points.
  explicit ImageView(const Image& image, QWidget* parent = nullptr);
  ~ImageView() override;

  const Image& image() const { return image_; }
  void setImage(const Image& image);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  // Resizes the frame to the image's size, keeping the origin.
  void sizeToFit();

  // Frames shown in turn, `animationDuration` seconds per cycle (0: 1/30 s a frame).
  void setAnimationImages(const QList<Image>& images) { animationImages_ = images; }
  const QList<Image>& animationImages() const { return animationImages_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }

  // Draws `image` into `bounds` (points) as the mode says; used by buttons too.
  static void drawImage(QPainter& painter, const Image& image, const QRectF& bounds, ContentMode mode);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showNextFrame();
  // The still image as drawn into the view's bounds at `pixelsPerPoint`; null for an
  // empty view.
  const QImage& prepared(qreal pixelsPerPoint);

  Image image_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  QList<Image> animationImages_;
  double animationDuration_ = 0.0;
  bool animating_ = false;
  int frameIndex_ = 0;
  int frameCall_ = 0;
  QImage prepared_;
  qint64 preparedImage_ = 0;
  ContentMode preparedMode_ = ContentMode::ScaleToFill;
};
