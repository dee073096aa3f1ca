#include "platform/ui/RenderedWidgetProxy.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QWidget>
#include <algorithm>
#include <cmath>

void RenderedWidgetProxy::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* view) {
  QWidget* shown = widget();
  if (!shown || !shown->isVisible()) return;
  const QRect exposed = (option->exposedRect & rect()).toAlignedRect();
  if (exposed.isEmpty()) return;
  // As many pixels as the part covers on the screen; below that, the view smooths a
  // sharper picture down rather than blowing a coarse one up.
  const QTransform& t = painter->worldTransform();
  const qreal onScreen = std::hypot(t.m11(), t.m12()) * (view ? view->devicePixelRatioF() : 1.0);
  const qreal ratio = std::max<qreal>(1.0, onScreen);
  QImage image(std::max(1, qCeil(exposed.width() * ratio)), std::max(1, qCeil(exposed.height() * ratio)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    // Rendering into a device of its own is the road on which Qt draws child effects;
    // the widgets paint with the view's hints (smooth pictures at any scale).
    QPainter onImage(&image);
    onImage.setRenderHints(painter->renderHints());
    shown->render(&onImage, QPoint(), QRegion(exposed));
  }
  painter->drawImage(QRectF(exposed), image, QRectF(image.rect()));
}
