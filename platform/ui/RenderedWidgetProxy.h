// Puts a widget in a graphics scene, as QGraphicsProxyWidget does, but draws it through
// an image of the screen's pixels: Qt's own proxy paints the widget straight into the
// scaled view, and there the graphics effects of its child widgets (a label's shadow,
// the opacity of a fading or half-seen view) are clipped away at any scale but 1.
// WindowFrame's scene holds the AppWindow in one. Main thread only.
#pragma once

#include <QGraphicsProxyWidget>

class RenderedWidgetProxy : public QGraphicsProxyWidget {
 public:
  using QGraphicsProxyWidget::QGraphicsProxyWidget;

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* view) override;
};
