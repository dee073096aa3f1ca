// The live view: shows the latest picture the live renderer drew, scaled to its
// bounds. Its content scale says how many rendered pixels stand for one point (1 on
// phones, 0.5 on tablets, as the capture controller sets it), so the renderer draws
// at frame size times content scale. Main thread only.
#pragma once

#include <QImage>

#include "platform/ui/View.h"

class OpenGLView : public View {
  Q_OBJECT

 public:
  explicit OpenGLView(const RectF& frame, QWidget* parent = nullptr);

  float contentScaleFactor() const { return contentScaleFactor_; }
  void setContentScaleFactor(float scale) { contentScaleFactor_ = scale; }
  // The frame's size in pixels: points times the content scale.
  SizeF pixelSize() const;

  const QImage& picture() const { return picture_; }
  // Shows `picture` from the next paint on.
  void setPicture(const QImage& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float contentScaleFactor_ = 1.0f;
  QImage picture_;
};
