// The full-screen panel of the maker's other products over a darkened screen: the
// installed products, then those to discover (with their ribbons), four to a row
// in a 320-point column that scrolls above the footer when they need more room, a
// close button and a footer. show() slides it up from
// below; hide() slides it back down and the panel then removes and deletes itself.
// It keeps the product list it shows alive. Main thread only.
#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <memory>

#include "core/promo/MoreAppsIcon.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/View.h"

class MoreAppsChecker;

class MoreAppsPannel : public View {
  Q_OBJECT

 public:
  static constexpr double kAnimationDuration = 0.5;
  static constexpr int kColumns = 4;
  static constexpr float kPitchX = 75.0f;
  static constexpr float kPitchY = 79.0f;

  explicit MoreAppsPannel(std::shared_ptr<MoreAppsChecker> checker, QWidget* parent = nullptr);
  ~MoreAppsPannel() override;

  MoreAppsChecker* checker() const { return checker_.get(); }
  View* backgroundDark() const { return backgroundDark_.data(); }
  View* content() const { return content_.data(); }
  View* column() const { return column_.data(); }
  // Holds the column; it scrolls when the products run past the footer.
  QScrollArea* scroller() const { return scroller_.data(); }
  ImageButton* closeButton() const { return closeButton_.data(); }
  QLabel* installedTitle() const { return installedTitle_.data(); }
  QLabel* notInstalledTitle() const { return notInstalledTitle_.data(); }
  QLabel* footer() const { return footer_.data(); }
  // Every icon slot, installed ones first, in rows.
  const QList<QPointer<MoreAppsIcon>>& icons() const { return icons_; }
  // The top line of the lists: 95 on a phone, 220 on a tablet.
  static float topLine();

  QLabel* createLabel();
  void show();
  void hide();
  void animationDidStop();

 private:
  // Lays out icons for `apps` from `top` in rows of four, filling the last row with
  // empty slots; answers the top of the last row.
  float addIcons(const QVariantList& apps, bool installed, float top);

  std::shared_ptr<MoreAppsChecker> checker_;
  QPointer<View> backgroundDark_;
  QPointer<View> content_;
  QPointer<QScrollArea> scroller_;
  QPointer<View> column_;
  QPointer<ImageButton> closeButton_;
  QPointer<QLabel> installedTitle_;
  QPointer<QLabel> notInstalledTitle_;
  QPointer<QLabel> footer_;
  QList<QPointer<MoreAppsIcon>> icons_;
};
