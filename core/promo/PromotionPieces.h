// Plugs the promotion pieces into the screens' seams at start: the more-apps button
// on the home screen and (phone) the infos screen, the review prompt and the update
// check of the home screen, and the filters strip's ribbons.
#pragma once

class PromotionPieces {
 public:
  static void install();
};
