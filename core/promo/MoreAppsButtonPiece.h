// The more-apps button as the home and infos screens take their promotion pieces:
// a view to place and a check to run when the screen comes into view. The piece
// owns the button until a screen adopts its view, and removes it when it goes.
#pragma once

#include <QPointer>

#include "core/promo/MoreAppsButton.h"
#include "core/screens/KelvoHomeViewController.h"
#include "core/screens/KelvoInfosViewController.h"

class MoreAppsButtonPiece : public KelvoHomeViewController::Promotion, public KelvoInfosViewController::MoreAppsButton {
 public:
  MoreAppsButtonPiece();
  ~MoreAppsButtonPiece() override;

  ::MoreAppsButton* button() const { return button_.data(); }
  View* view() override;
  void check() override;

 private:
  QPointer<::MoreAppsButton> button_;
};
