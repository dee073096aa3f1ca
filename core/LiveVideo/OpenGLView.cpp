#include "core/LiveVideo/OpenGLView.h"

#include <QPainter>

OpenGLView::OpenGLView(const RectF& frame, QWidget* parent) : View(frame, parent) {
  setBackgroundColor(Qt::black);
  // Every pixel is painted: Qt need not clear behind it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

SizeF OpenGLView::pixelSize() const {
  return SizeF(frame().width() * contentScaleFactor_, frame().height() * contentScaleFactor_);
}

void OpenGLView::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void OpenGLView::paintEvent(QPaintEvent* event) {
  if (picture_.isNull()) {
    View::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, picture_.size() != size());
  painter.drawImage(QRectF(rect()), picture_);
}
