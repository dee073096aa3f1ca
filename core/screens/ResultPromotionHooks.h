// The result screen's promotion hooks: the piece that the promotion subsystem plugs
// in for each screen (setPieceMaker), the banner it gives, which takes a band added
// above the top bar once it has something to show, and the special ad prepared for
// the next start over. Without a piece maker a screen has no banner and no special
// ad. Main thread only.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "platform/ui/View.h"

class KelvoResultViewController;
class ViewController;

class ResultPromotionHooks {
 public:
  // What the promotion subsystem gives one result screen.
  class Piece {
   public:
    virtual ~Piece() = default;
    // Made once, as the view loads; checked at once, it tells the screen through
    // adBannerIsAvailable when it has something to show. Owned by the piece.
    virtual View* makeAdBanner() = 0;
    // Prepares a special ad; one that is ready or still preparing may be kept.
    virtual void prepareSpecialAd() = 0;
    virtual bool specialAdIsAvailable() const = 0;
    virtual std::shared_ptr<ViewController> takeSpecialAd() = 0;
    // The screen gave up waiting for the special ad.
    virtual void cancelSpecialAd() = 0;
  };
  using PieceMaker = std::function<std::unique_ptr<Piece>(KelvoResultViewController* screen)>;
  static void setPieceMaker(PieceMaker maker);

  explicit ResultPromotionHooks(KelvoResultViewController* screen);
  ~ResultPromotionHooks();

  // The piece's banner, made and checked once.
  void makeAdBanner();
  // The banner, once it sits in the top bar.
  View* adBannerInTopBar() const;
  // Grows `topBar` upwards by the banner's height and puts the banner in the band;
  // a network banner slides the bar down into view at once when the bars show.
  void placeAdBanner(View* banner, bool isNetworkAd, View* topBar, bool barsVisible);

  void loadSpecialAd();
  // The special ad when it is ready to show; otherwise null, and one still preparing
  // is cancelled, so that a demonstration finishing later is dropped.
  std::shared_ptr<ViewController> takeReadySpecialAd();

 private:
  std::unique_ptr<Piece> piece_;
  QPointer<View> adBanner_;
};
