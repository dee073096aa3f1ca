// One filter of the strip, 94 x 110 pt: a rounded box with the filter's picture and
// name, or, while the filter's sibling product is not installed, locked (dashed box,
// the sibling's icon and name, an optional "free"/"new" ribbon). Takes no touches
// itself: the strip tracks them. Re-checks its lock whenever the application becomes
// active and whenever the desktop's answers about URL schemes change. Main thread only.
#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>

#include "platform/Image.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/View.h"

class CustomActivityIndicator2;

// A rounded rectangle: along the top edge between the corner insets, a tangent arc
// of `radius` at each corner, closed.
QPainterPath roundedRectPath(const QRectF& rect, float radius);

class KelvoFiltersIcon : public View, public AlertViewDelegate {
  Q_OBJECT

 public:
  static constexpr float kWidth = 94.0f;
  static constexpr float kHeight = 110.0f;

  explicit KelvoFiltersIcon(const QVariantMap& infos, QWidget* parent = nullptr);
  ~KelvoFiltersIcon() override;

  const QVariantMap& infos() const { return infos_; }
  int filterId() const { return filterId_; }
  bool enabled() const { return enabled_; }
  bool isLocked() const { return isLocked_; }
  bool selected() const { return selected_; }
  bool touched() const { return touched_; }
  bool activity() const { return activity_; }
  View* activityIndicator() const;

  // Redraw only when the value changes.
  void setSelected(bool selected);
  void setTouched(bool touched);

  const Image& freeBadge() const { return freeBadge_; }
  void setFreeBadge(const Image& badge);
  const Image& newBadge() const { return newBadge_; }
  void setNewBadge(const Image& badge);

  // Locked = the entry names a sibling's "appUrl" and that product's URL does not
  // open (UrlOpener::shared()).
  void checkAvailability();
  void returnFromBackground();
  // The store alert of a locked filter; its second button opens "appStoreUrl".
  void displayLockedMessage();
  void alertView(AlertView* alertView, int clickedButtonAtIndex) override;

  void startActivity();
  void stopActivity();

  // Whether the entry's sibling product is installed; false without "appUrl".
  static bool appOpens(const QVariantMap& infos);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVariantMap infos_;
  int filterId_ = 0;
  bool enabled_ = false;
  bool isLocked_ = false;
  bool selected_ = false;
  bool touched_ = false;
  bool activity_ = false;
  Image freeBadge_;
  Image newBadge_;
  QPointer<CustomActivityIndicator2> activityIndicator_;
};
