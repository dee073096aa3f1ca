#include "platform/ui/WindowFrame.h"

#include <QGraphicsScene>
#include <QScreen>
#include <cmath>

#include "platform/DeviceProfile.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/RenderedWidgetProxy.h"

WindowFrame::WindowFrame(AppWindow* window) : scene_(new QGraphicsScene(this)) {
  setScene(scene_);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setBackgroundBrush(QColor(16, 16, 16));
  setAlignment(Qt::AlignCenter);
  setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  // The screens animate often: redraw what changed, scaled, rather than the whole frame.
  setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
  proxy_ = new RenderedWidgetProxy;
  proxy_->setWidget(window);
  scene_->addItem(proxy_);
  proxy_->setFocusPolicy(Qt::StrongFocus);
  scene_->setSceneRect(proxy_->boundingRect());
  scene_->setFocusItem(proxy_);
  window->setFrameWindow(this);
  const SizeF points = DeviceProfile::current().screenBounds;
  setMinimumSize(minimumSizeFor(points));
}

WindowFrame::~WindowFrame() {
  // The AppWindow belongs to its owner, not to the scene: take it back out.
  if (AppWindow* window = appWindow()) {
    window->setFrameWindow(nullptr);
    proxy_->setWidget(nullptr);
  }
}

AppWindow* WindowFrame::appWindow() const { return proxy_ ? qobject_cast<AppWindow*>(proxy_->widget()) : nullptr; }

QPoint WindowFrame::mapFromAppWindow(QPoint point) const {
  return mapFromScene(proxy_->mapToScene(QPointF(point)));
}

QSize WindowFrame::openingSize(SizeF points, QSize available) {
  if (!(points.width > 0.0f) || !(points.height > 0.0f) || available.isEmpty()) return QSize(qRound(points.width), qRound(points.height));
  double scale = std::min(available.width() * 0.9 / points.width, available.height() * 0.9 / points.height);
  // Steps of a quarter keep the pictures' pixels sharp enough (whole steps would leave a
  // tall phone at its smallest on most screens).
  if (scale >= 1.0) scale = std::floor(scale * 4.0) / 4.0;
  scale = std::max(scale, 0.5);
  return QSize(qRound(points.width * scale), qRound(points.height * scale));
}

QSize WindowFrame::minimumSizeFor(SizeF points) {
  return QSize(qRound(points.width / 2.0f), qRound(points.height / 2.0f));
}

void WindowFrame::showEvent(QShowEvent* event) {
  if (!sized_) {
    sized_ = true;
    const SizeF points = DeviceProfile::current().screenBounds;
    const QScreen* shown = screen();
    resize(openingSize(points, shown ? shown->availableGeometry().size() : QSize()));
  }
  QGraphicsView::showEvent(event);
  fit();
  setFocus(Qt::OtherFocusReason);
}

void WindowFrame::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  fit();
}

void WindowFrame::fit() {
  const QRectF content = proxy_->boundingRect();
  if (content.isEmpty() || width() <= 0 || height() <= 0) return;
  const double s = std::min(width() / content.width(), height() / content.height());
  setTransform(QTransform::fromScale(s, s));
  centerOn(proxy_);
}
