// The filters strip under the result screen's bottom bar: made on first need and
// hung below the bar's own buttons, it opens by sliding the bar up and closes by
// sliding it back, follows a drag on the filters button, and carries the message
// bubble that points at the filters once. While it is open, Escape closes it (the
// filters button is then the way back) instead of going home. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include "core/screens/KelvoFiltersMessage.h"
#include "core/screens/KelvoFiltersView.h"

class ImageButton;
class KelvoResultViewController;

class FiltersStripSlider : public QObject {
  Q_OBJECT

 public:
  static constexpr double kSlideDuration = 0.5;

  // Lives as long as `screen`, whose bars, buttons and settings it uses.
  explicit FiltersStripSlider(KelvoResultViewController* screen);

  KelvoFiltersView* filtersView() const { return filtersView_.data(); }
  bool isOpen() const { return isOpen_; }
  KelvoFiltersMessage* filtersMessage() const { return filtersMessage_.data(); }

  // Drags on this button move the strip.
  void watchDragsOn(ImageButton* filtersButton);
  // True, once, when the release of the filters button ended a drag: it is not also
  // a tap.
  bool takeDragRelease();

  void createFiltersView();
  void openFilters();
  void closeFilters();
  // The bars put the strip in its closed place.
  void markClosed() { setOpen(false); }
  enum class DragState { Began, Changed, Ended, Cancelled };
  // `translationY` is measured from where the drag began.
  void dragFiltersButton(DragState state, float translationY);

  // Bottom-bar positions with the strip open and closed (the same without a strip).
  float openY() const;
  float closedY() const;
  void placeBottomBar(float y, bool animated);

  bool shouldShowFilterMessage() const;
  void showFiltersMessage();
  void hideFiltersMessage();
  void removeFiltersMessage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  float screenHeight() const;
  void setOpen(bool open);

  KelvoResultViewController* screen_;
  QPointer<KelvoFiltersView> filtersView_;
  bool isOpen_ = false;
  QPointer<KelvoFiltersMessage> filtersMessage_;
  QPointer<ImageButton> filtersButton_;
  float dragStartY_ = 0.0f;
  bool dragging_ = false;
  bool suppressToggle_ = false;
};
