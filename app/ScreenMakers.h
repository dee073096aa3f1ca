// Who makes which screen. The shared screens of core/ open the product's screens, and
// those of the other subsystems, through maker slots, all filled from here once at
// start: install() for the photo road (tests again, with a result screen of their
// own), installPromotion() for the promotion pieces. Which screen follows which:
//   home                → photo source, a library entry's result screen, infos, live
//                         (HomeViewController's own make… operations)
//   photo source        → markers or face chooser, by class name (KelvoImagePicker's
//                         screen maker); Facebook album browser, when Facebook is set up
//   face chooser        → markers (the image picker's screen maker)
//   markers             → result screen (KelvoMarksViewController's result screen maker)
//   result screen       → markers (KelvoResultViewController's markers screen maker),
//                         Facebook posting (ResultViewController), special ad (below)
//   promotion pieces    → the home and infos screens' more-apps button and banners, the
//                         result screen's banner and special ad, the filters strip's
//                         ribbons (PromotionPieces, with the application's effects)
#pragma once

#include <QString>
#include <functional>
#include <memory>

class ResultViewController;
class ViewController;

namespace ScreenMakers {

// Makes the result screens that the markers screen pushes; empty: ResultViewController.
using ResultScreenMaker = std::function<std::shared_ptr<ResultViewController>()>;
void install(ResultScreenMaker makeResult = {});
// The promotion pieces, with the application's effects for the special ad.
void installPromotion();

// The photo flow's product screens by class name ("MarksViewController",
// "FaceChooserViewController"), null for another name.
std::shared_ptr<ViewController> photoFlowScreen(const QString& className, const QString& nibName);

}  // namespace ScreenMakers
