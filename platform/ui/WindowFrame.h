// The desktop window of the application: it draws the AppWindow, which keeps the
// device profile's size in points, scaled to fill the frame at the profile's
// proportions (dark bars take the rest), and passes the mouse and keyboard on at the
// same scale. The user may resize it at will; it opens at a size that suits the
// screen. Create it with the AppWindow before that window is shown; the frame shows
// when the AppWindow is made key and visible. Main thread only.
#pragma once

#include <QGraphicsView>
#include <QPointer>

#include "platform/Geometry.h"

class AppWindow;
class QGraphicsProxyWidget;
class QGraphicsScene;

class WindowFrame : public QGraphicsView {
  Q_OBJECT

 public:
  explicit WindowFrame(AppWindow* window);
  ~WindowFrame() override;

  AppWindow* appWindow() const;
  // Frame pixels per point of the AppWindow.
  double scale() const { return transform().m11(); }
  // Where a point of the AppWindow shows in the frame.
  QPoint mapFromAppWindow(QPoint point) const;

  // The size to open at: the points at the largest scale that keeps them within nine
  // tenths of `available`, in quarter steps when that is 1 or more.
  static QSize openingSize(SizeF points, QSize available);
  // Never smaller than half the points.
  static QSize minimumSizeFor(SizeF points);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fit();

  QGraphicsScene* scene_;
  QGraphicsProxyWidget* proxy_ = nullptr;
  bool sized_ = false;
};
