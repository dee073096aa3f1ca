// The filters strip of the result screen: one KelvoFiltersIcon per entry of the
// "KelvoFilters" list, installed products' filters first, in centred rows (3 on the
// phone, 7 on the tablet), 140 pt high for one row. Tracks touches on its icons:
// an available filter is selected and reported to the delegate, a locked one shows
// its store alert. Also holds the arithmetic of the strip's open/close drag, which
// the result screen performs. Main thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <memory>

#include "core/screens/KelvoFiltersIcon.h"
#include "core/screens/KelvoFiltersViewDelegate.h"
#include "platform/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/WeakDelegate.h"

class KelvoFiltersView : public View {
  Q_OBJECT

 public:
  static constexpr float kHeight = 140.0f;
  static constexpr float kRowHeight = 125.0f;
  static constexpr float kIconSpacing = 10.0f;
  static constexpr float kDragThreshold = 30.0f;

  // The sibling products' "free" and "new" ribbons come from the promotion code's
  // product list; the strip only asks this. Without a source there are no ribbons.
  class BadgeSource {
   public:
    enum class Badge { None, Free, New };
    virtual ~BadgeSource() = default;
    virtual bool isLoaded() const = 0;
    // Free wins over new for a product flagged both.
    virtual Badge badgeForUrlScheme(const QString& urlScheme) const = 0;
    virtual Image freeBadge() const = 0;
    virtual Image newBadge() const = 0;
  };
  using BadgeSourceMaker = std::function<std::unique_ptr<BadgeSource>()>;
  // Installed by the promotion code at start; every new strip asks it once.
  static void setBadgeSourceMaker(BadgeSourceMaker maker);

  explicit KelvoFiltersView(QWidget* parent = nullptr);
  ~KelvoFiltersView() override;

  const QList<KelvoFiltersIcon*>& iconsArray() const { return iconsArray_; }
  ImageView* background() const { return background_.data(); }
  KelvoFiltersViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(KelvoFiltersViewDelegate* delegate) { delegate_.reset(delegate); }

  // On a screen too short for the whole strip under the bars, the rows move up into
  // the margin above them (down to the margin below them) so that the strip is at
  // most `maxHeight` tall.
  void fitInHeight(float maxHeight);

  void setFilterSelectedWithId(int filterId);
  // Touched state on enabled icons only; -1 clears every icon.
  void setFilterTouchedWithId(int filterId);
  void startActivityOnFilter(int filterId);
  void stopActivity();

  // The "KelvoFilters" list: its dictionary entries, in file order; empty (with a
  // log line) when missing or unreadable.
  static QVariantList loadFilterList();
  // Has the desktop asked, in the background, whether the list's sibling products are
  // installed, so that the first strip knows it without waiting.
  static void prepareAvailability();
  // Installed products' filters and id 0 first, then the others, each group in the
  // list's order.
  static QVariantList orderedEntries(const QVariantList& entries);
  // Icon frames for `count` icons on a strip `stripWidth` wide, and the strip height.
  struct Layout {
    QList<RectF> frames;
    float height = kHeight;
  };
  static Layout layoutFor(int count, float stripWidth, bool tablet);

  // The open/close drag on the result screen's filters button, in bottom-bar y
  // positions: where the bar follows the finger, clamped between open and closed...
  static float dragPosition(bool isOpen, float openY, float closedY, float translationY);
  // ...and, when the finger lifts, whether the strip settles open (only a drag of
  // more than kDragThreshold changes its state).
  static bool dragEndsOpen(bool wasOpen, float openY, float closedY, float currentY);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  KelvoFiltersIcon* iconAt(const QPoint& position) const;

  QList<KelvoFiltersIcon*> iconsArray_;
  QPointer<ImageView> background_;
  WeakDelegate<KelvoFiltersViewDelegate> delegate_;
  QPointer<KelvoFiltersIcon> touchedIcon_;
};
