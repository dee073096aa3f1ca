// Plugs the promotion pieces into the screens' seams at start: the more-apps button
// on the home screen and (phone) the infos screen, the house-ad banners of the home
// and result screens, the result screen's special ad, the home screen's review
// prompt and update check, and the filters strip's ribbons. The
// special ad's demonstrations get their effects from `makeEffect` (the
// application's registry of effects); without it none is prepared.
#pragma once

#include "core/promo/SpecialAdEffects.h"

class PromotionPieces {
 public:
  // Also allows the products' schemes (allowSiblingSchemes).
  static void install(SpecialAdEffects::Maker makeEffect = {});
  // Lets links launch the maker's products that the application knows of itself:
  // the special ad's product table and the filters' products (resources). Those of
  // the product list are allowed as each list is read (MoreAppsChecker).
  static void allowSiblingSchemes();
};
