// The 80 x 80 corner button that leads to the maker's other products: a triangle in
// its bottom-right half with a turned caption, in the "new" colours while a new
// product waits to be installed. Its host puts it in a bottom-right corner and
// calls check() each time the screen comes into view; the button stays hidden
// until its product list says it is enabled, then slides in from the corner. Only
// touches strictly inside the triangle count; one that ends there opens the panel
// in the button's superview. Main thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <memory>

#include "core/promo/MoreAppsChecker.h"
#include "core/promo/MoreAppsCheckerDelegate.h"
#include "platform/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include "core/promo/MoreAppsPannel.h"

class MoreAppsButton : public View, public MoreAppsCheckerDelegate {
  Q_OBJECT

 public:
  static constexpr float kSize = 80.0f;
  static constexpr double kSlideDuration = 1.0;
  // Colours while no new product waits.
  static QColor fixedStartColor() { return QColor(43, 28, 8); }
  static QColor fixedEndColor() { return QColor(73, 63, 52); }
  static QColor fixedTextColor() { return QColor(210, 20, 20); }
  static constexpr float kFixedShadowOpacity = 0.5f;

  explicit MoreAppsButton(QWidget* parent = nullptr);
  ~MoreAppsButton() override;

  MoreAppsChecker* moreAppsChecker() const { return moreAppsChecker_.get(); }
  ImageView* backgroundLayer() const { return backgroundLayer_.data(); }
  ImageView* darkEffect() const { return darkEffect_.data(); }
  PointF finalPos() const { return finalPos_; }
  MoreAppsPannel* pannel() const { return pannel_.data(); }
  // The colours of the picture now shown (start, end, text).
  QColor shownStartColor() const { return shownStart_; }

  // Hides the button and asks the product list again.
  void check();
  void moreAppsCheckerDidFinish(MoreAppsChecker* checker) override;
  void moreAppsCheckerDidStop(MoreAppsChecker* checker) override;

  // The button's outline: everything but a bottom-right corner rounded by 3 points.
  static Image getMask(const SizeF& size);
  Image getBackgroundImage(const QColor& startBackgroundColor, const QColor& endBackgroundColor,
                           const QColor& textColor, float shadowOpacity) const;
  void openPannel();

  // Strictly inside the triangle a, b, c (a point on an edge is outside).
  static bool pointInTriangle(PointF p, PointF a, PointF b, PointF c);
  // Strictly inside the button's bottom-right triangle, in its own points.
  bool isInTouchArea(PointF p) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Draws the picture in the colours the list calls for now.
  void applyColors();

  std::shared_ptr<MoreAppsChecker> moreAppsChecker_;
  QPointer<ImageView> backgroundLayer_;
  QPointer<ImageView> darkEffect_;
  PointF finalPos_;
  QPointer<MoreAppsPannel> pannel_;
  QColor shownStart_;
  bool pressedInside_ = false;
};
