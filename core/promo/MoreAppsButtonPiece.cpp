#include "core/promo/MoreAppsButtonPiece.h"

MoreAppsButtonPiece::MoreAppsButtonPiece() : button_(new ::MoreAppsButton) {
  // Hidden until the product list says it may show.
  button_->setHidden(true);
}

MoreAppsButtonPiece::~MoreAppsButtonPiece() { delete button_.data(); }

View* MoreAppsButtonPiece::view() { return button_.data(); }

void MoreAppsButtonPiece::check() {
  if (button_) button_->check();
}
