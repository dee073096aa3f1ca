// One product in the more-apps panel, 55 x 55 points: the icon downloaded from the
// maker's server over a plain background, the product's name below it, and the
// "free" or "new" ribbon for a product not installed yet. A touch that ends on it
// launches the installed product, or opens its store page in the browser. An icon
// without a product is an empty slot that takes no touches. The name hangs below
// the icon's bounds, so it lives beside the icon in the icon's superview and
// follows it there. Main thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QVariantMap>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include "core/promo/MoreAppsBadge.h"

class MoreAppsChecker;

class MoreAppsIcon : public View {
  Q_OBJECT

 public:
  static constexpr float kSize = 55.0f;
  static constexpr float kBadgeSize = 35.0f;

  // `infos` empty: an empty slot.
  MoreAppsIcon(const QVariantMap& infos, bool installed, QWidget* parent = nullptr);
  ~MoreAppsIcon() override;

  const QVariantMap& infos() const { return infos_; }
  bool isInstalled() const { return isInstalled_; }
  ImageView* iconView() const { return iconView_.data(); }
  QLabel* nameLabel() const { return nameLabel_.data(); }
  MoreAppsBadge* badge() const { return badge_.data(); }

  // Adds the ribbon of a product not installed that is "free" (first) or "new", in
  // the colours of `checker`'s list.
  void checkFreeOrNew(const MoreAppsChecker& checker);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void placeNameLabel();
  void open();

  QVariantMap infos_;
  bool isInstalled_ = false;
  QPointer<ImageView> iconView_;
  QPointer<QLabel> nameLabel_;
  QPointer<MoreAppsBadge> badge_;
};
