// Journeys through the whole application window as a person walks them: real mouse
// presses, drags and releases and real keys, sent through the window system to the
// positions where the controls show, on virtual time. The face is found by dlib and
// the effect runs for real on its own thread; the desktop's tools are a fake runner
// (no mail client, a browser), the pictures folder and the library are temporary.
// Each journey checks, step by step, what a person sees and can reach.
// Screens are saved to $TARVEK_SCREENSHOT_DIR when set.
#include <QClipboard>
#include <QGuiApplication>

#include "PhotoRoadJourney.h"

namespace {

TEST_F(PhotoRoadJourney, PhoneFromThePhotoToTheLibraryAndBack) {
  launch("phone");
  auto* home = top<HomeViewController>();
  ASSERT_NE(home, nullptr);
  shoot("home");

  // Start, and pick the sample portrait from the pictures folder.
  ChoosePicViewController* source = startAndPickTheSample(home);
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(source->picker()->detectionView() && source->picker()->detectionView()->isVisible());
  shoot("detection");

  MarksViewController* marks = waitForMarkers();
  ASSERT_NE(marks, nullptr);
  step(0.5);
  shoot("markers");

  // Drag the right eye's marker to the top right corner: the loupe and its label stay
  // whole on screen, then the marker goes back where it was.
  Pointer* eye = marks->pointerEyeR();
  ASSERT_NE(eye, nullptr);
  const QPoint from = centreInWindow(eye);
  press(window(), from);
  for (const QPoint to : {QPoint(from.x() + 20, from.y() - 20), QPoint(300, 120), QPoint(312, 60)}) {
    moveTo(window(), to);
    step(0.1);
  }
  step(0.5);
  MarkerLoupeView* loupe = marks->loupeEye();
  ASSERT_NE(loupe, nullptr);
  ASSERT_TRUE(loupe->isVisible());
  EXPECT_TRUE(windowRect().contains(rectInWindow(loupe))) << "loupe at " << rectInWindow(loupe).x() << ","
                                                           << rectInWindow(loupe).y();
  ASSERT_NE(loupe->messageView(), nullptr);
  EXPECT_TRUE(windowRect().contains(rectInWindow(loupe->messageView())));
  shoot("loupe-at-the-edge");
  moveTo(window(), from);
  step(0.1);
  release(window(), from);
  step(0.5);
  EXPECT_LE((centreInWindow(eye) - from).manhattanLength(), 2);

  // Validate: the curtain, the result, then the bars.
  ResultViewController* result = validate(marks);
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(barsShown(result));
  shoot("result");

  // A tap on the photo hides the bars; another brings them back.
  clickAt(window(), centreInWindow(result->preview()));
  step(0.7);
  EXPECT_FALSE(barsShown(result)) << "the photo does not take the tap";
  clickAt(window(), centreInWindow(result->preview()));
  step(0.7);
  ASSERT_TRUE(barsShown(result));

  // The first click on the filters button opens the strip, without the desktop being
  // asked anything on the main thread.
  click(result->filtersButton());
  step(0.7);
  EXPECT_TRUE(tools_.queriesOnMainThread.isEmpty()) << tools_.queriesOnMainThread.join(", ").toStdString();
  ASSERT_TRUE(result->filtersViewIsOpen());
  ASSERT_NE(result->filtersView(), nullptr);
  // The open strip leaves home and delete reachable.
  EXPECT_TRUE(wholeWithinReach(result->startOverButton()));
  EXPECT_TRUE(wholeWithinReach(result->deleteButton()));
  shoot("filters-open");

  // A computed filter: its result comes, then the bars.
  KelvoFiltersIcon* tripleChin = icon(result, 1);
  ASSERT_NE(tripleChin, nullptr);
  click(tripleChin);
  ASSERT_TRUE(serveUntil([&] { return !tripleChin->activity(); }));
  ASSERT_TRUE(serveUntil([&] { return !result->isStoring(); }));
  step(KelvoResultViewController::kBarsAfterResult + 1.5);
  ASSERT_TRUE(barsShown(result));
  EXPECT_EQ(ChoicesManager::sharedManager().filterId(), 1);

  // The main effect again, now from the filter cache: the bars slide away, and a tap
  // on the photo brings them back.
  click(result->filtersButton());
  step(0.7);
  click(icon(result, 0));
  step(1.5);
  ASSERT_TRUE(serveUntil([&] { return !result->isStoring(); }));
  step(0.1);
  EXPECT_EQ(ChoicesManager::sharedManager().filterId(), 0);
  EXPECT_FALSE(barsShown(result));
  clickAt(window(), centreInWindow(result->preview()));
  step(0.7);
  ASSERT_TRUE(barsShown(result)) << "no way back to the bars after a cached filter";
  shoot("bars-back");

  // A shake, from its keyboard shortcut, swaps the result for the original and back.
  key(window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  step(0.5);
  EXPECT_FALSE(result->previewShowsResult());
  key(window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  step(0.5);
  EXPECT_TRUE(result->previewShowsResult());

  // Copy through the share sheet: the picture is on the clipboard, and the screen says so.
  auto noticeSaying = [&](const char* key) -> QLabel* {
    for (QLabel* label : window()->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == LocalizedTexts::text(QString::fromLatin1(key))) return label;
    return nullptr;
  };
  click(result->saveButton());
  step(0.5);
  auto* copySheet = shownPanel<ActionSheet>();
  ASSERT_NE(copySheet, nullptr);
  ASSERT_EQ(copySheet->buttonTitleAtIndex(1), LocalizedTexts::text("share copy picture"));
  click(copySheet->buttonAtIndex(1));
  step(0.3);
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), result->preview()->image().uprightBitmap().size());
  EXPECT_NE(noticeSaying("copied picture"), nullptr) << "no word that the picture was copied";
  step(3.0);
  EXPECT_EQ(noticeSaying("copied picture"), nullptr);

  // Save to Pictures through the share sheet: the picture lands there and the screen
  // says so.
  click(result->saveButton());
  step(0.5);
  auto* sheet = shownPanel<ActionSheet>();
  ASSERT_NE(sheet, nullptr);
  click(sheet->buttonAtIndex(0));
  step(0.3);
  EXPECT_EQ(QDir(temp_.filePath("Pictures")).entryList(QDir::Files).size(), 1);
  QLabel* notice = nullptr;
  for (QLabel* label : window()->findChildren<QLabel*>())
    if (label->isVisible() && label->text() == LocalizedTexts::text("saved to pictures")) notice = label;
  EXPECT_NE(notice, nullptr) << "no word that the picture was saved";
  shoot("saved");
  step(3.0);
  EXPECT_FALSE(result->saveButton()->isEnabled());

  // Mail: the desktop has no mail client, and says so.
  click(result->mailButton());
  step(0.3);
  AlertView* noMail = alertTitled("email not available title");
  ASSERT_NE(noMail, nullptr) << "a mail that went nowhere was not reported";
  shoot("no-mail-client");
  click(noMail->buttonAtIndex(noMail->cancelButtonIndex()));
  step(0.5);

  // Home, with the strip open: the home button still takes the click.
  click(result->filtersButton());
  step(0.7);
  ASSERT_TRUE(result->filtersViewIsOpen());
  click(result->startOverButton());
  step(1.0);
  ASSERT_EQ(top<HomeViewController>(), home);
  EXPECT_EQ(home->library()->numPhotos(), 1);
  step(1.0);
  shoot("home-with-entry");

  // Reopen the entry's result from the grid, then delete it, confirmed.
  ResultViewController* reopened = reopenNewestEntry(home);
  ASSERT_NE(reopened, nullptr);
  ASSERT_TRUE(barsShown(reopened));
  EXPECT_TRUE(reopened->previewShowsResult());
  click(reopened->deleteButton());
  step(0.5);
  auto* confirm = shownPanel<ActionSheet>();
  ASSERT_NE(confirm, nullptr);
  shoot("delete-confirmation");
  click(confirm->buttonAtIndex(confirm->destructiveButtonIndex()));
  step(1.0);
  ASSERT_EQ(top<HomeViewController>(), home);
  EXPECT_EQ(home->library()->numPhotos(), 0);
  EXPECT_TRUE(LibraryManager::sharedManager().getPhotosList().isEmpty());
}

// With the moustache and ugliness products installed, their filters are open: a click
// on each shows its effect over the main effect.
TEST_F(PhotoRoadJourney, InstalledSiblingFiltersShowTheirEffects) {
  tools_.installed = {"fenwix", "zorvan"};
  ResultViewController* result = walkToAResult();
  ASSERT_NE(result, nullptr);
  const QImage main = ChoicesManager::sharedManager().oldImage().uprightBitmap();
  const ChoicesSnapshot markers = ChoicesManager::sharedManager().snapshot();
  const float eyes = markers.eyeRPos.x - markers.eyeLPos.x;

  // Differences from the main effect: how many pixels, and their bounds.
  const auto differences = [&main](const QImage& other, QRect* bounds) {
    int count = 0;
    for (int y = 0; y < main.height(); ++y)
      for (int x = 0; x < main.width(); ++x)
        if (std::abs(qGray(main.pixel(x, y)) - qGray(other.pixel(x, y))) > 12) {
          ++count;
          *bounds |= QRect(x, y, 1, 1);
        }
    return count;
  };
  // Waits in virtual time, up to a few seconds, for what a person waits to see.
  const auto waitFor = [this](const std::function<bool()>& seen) {
    for (int i = 0; i < 100 && !seen(); ++i) step(0.1);
    return seen();
  };
  const auto choose = [&](int filterId) -> QImage {
    if (!waitFor([&] { return barsShown(result); })) ADD_FAILURE() << "no bars to open the filters from";
    // The strip opens once the last result is stored in the library.
    EXPECT_TRUE(serveUntil([&] { return !result->isStoring(); }));
    step(0.1);
    // A strip still open from the last choice is used as it is.
    if (!result->filtersViewIsOpen()) click(result->filtersButton());
    // The strip slides up; the desktop's answer about the product may still be on its way.
    KelvoFiltersIcon* filter = icon(result, filterId);
    if (!filter || !waitFor([&] { return !filter->isLocked() && wholeWithinReach(filter); })) {
      shoot("filter-out-of-reach");
      ADD_FAILURE() << "filter " << filterId << " is not open within reach"
                    << (filter && filter->isLocked() ? " (locked)" : "")
                    << (filter ? " at y " + std::to_string(rectInWindow(filter).y()) : std::string())
                    << (result->filtersViewIsOpen() ? ", strip open" : ", strip closed")
                    << (alertInFront().empty() ? std::string() : "; in front: " + alertInFront());
      return QImage();
    }
    click(filter);
    EXPECT_TRUE(serveUntil([&] { return !filter->activity(); }));
    step(KelvoResultViewController::kBarsAfterResult + 1.5);
    EXPECT_EQ(ChoicesManager::sharedManager().filterId(), filterId);
    return ChoicesManager::sharedManager().oldImage().uprightBitmap();
  };

  // The moustache hangs from under the nose: 1.75 eye distances wide, one high.
  const QImage moustache = choose(9);
  ASSERT_EQ(moustache.size(), main.size());
  shoot("moustache");
  QRect changed;
  EXPECT_GT(differences(moustache, &changed), int(eyes * eyes * 0.3f));
  EXPECT_LE(changed.width(), int(1.8f * eyes));
  EXPECT_LE(changed.height(), int(1.05f * eyes));
  EXPECT_GT(changed.bottom(), markers.mouthPos.y);
  EXPECT_LT(changed.top(), markers.mouthPos.y);

  // The ugliness reworks the whole face, and nothing near the picture's corners.
  const QImage ugly = choose(6);
  ASSERT_EQ(ugly.size(), main.size());
  shoot("ugliness");
  QRect reworked;
  EXPECT_GT(differences(ugly, &reworked), int(eyes * eyes));
  EXPECT_TRUE(QRect(20, 20, main.width() - 40, main.height() - 40).contains(reworked));
}

TEST_F(PhotoRoadJourney, TabletInfosLibraryPopoverAndResult) {
  // A user who has seen a few results: the filters hint is due.
  UserDefaults::standardUserDefaults().setInteger(5, QStringLiteral("resultViewCount"));
  launch("tablet");
  auto* home = top<HomeViewController>();
  ASSERT_NE(home, nullptr);
  // Without Facebook set up, its source is not offered.
  EXPECT_FALSE(home->facebookButton()->isVisible());
  EXPECT_TRUE(wholeWithinReach(home->libraryButton()));
  shoot("home");

  // The infos popover shows its whole content: the version and the copyrights page.
  click(home->infoButton());
  step(0.5);
  ASSERT_NE(home->popover(), nullptr);
  ASSERT_TRUE(home->popover()->isPopoverVisible());
  auto* infos = dynamic_cast<InfosViewController*>(home->popover()->contentViewController());
  ASSERT_NE(infos, nullptr);
  EXPECT_TRUE(QRegularExpression("^v \\d+(\\.\\d+)*$").match(infos->versionLabel()->text()).hasMatch())
      << infos->versionLabel()->text().toStdString();
  EXPECT_TRUE(wholeWithinReach(infos->siteLabel()->parentWidget()));
  shoot("infos");
  ASSERT_TRUE(wholeWithinReach(infos->copyrightsButton())) << "the copyrights button is out of sight";
  click(infos->copyrightsButton());
  step(2.0);
  ASSERT_NE(infos->copyrightsView(), nullptr);
  EXPECT_TRUE(wholeWithinReach(infos->copyrightsView()->closeButton()));
  shoot("copyrights");
  click(infos->copyrightsView()->closeButton());
  step(0.5);
  EXPECT_EQ(infos->copyrightsView(), nullptr);
  // A tap beside the popover closes it.
  clickAt(window(), QPoint(40, 900));
  step(0.5);
  EXPECT_FALSE(home->popover()->isPopoverVisible());

  // The library popover: the file dialog is closed at first; the popover still offers
  // its choose button, under the instruction picture rather than beneath it.
  dialog_.answers = {QString(), sample_};
  click(home->libraryButton());
  step(0.6);
  KelvoImagePicker* picker = home->imagePicker();
  ASSERT_NE(picker->popover(), nullptr);
  ASSERT_TRUE(picker->popover()->isPopoverVisible());
  auto* library = dynamic_cast<CustomImagePickerController*>(picker->popover()->contentViewController());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(dialog_.opened, 1);
  ASSERT_NE(picker->instructionWindow(), nullptr);
  const QRect content = rectInWindow(library->view());
  EXPECT_FALSE(rectInWindow(picker->instructionWindow()).intersects(content)) << "the picture lies over the popover";
  shoot("library-popover");
  ASSERT_TRUE(wholeWithinReach(library->chooseButton())) << "the popover shows no way to choose a photo";
  const int before = finder_->calls.load();
  click(library->chooseButton());
  step(0.6);
  EXPECT_EQ(dialog_.opened, 2);
  ASSERT_TRUE(serveUntil([&] { return finder_->calls.load() > before; }));
  ASSERT_TRUE(serveUntil([&] { return picker->pickedPhoto().isNull(); }));
  MarksViewController* marks = waitForMarkers();
  ASSERT_NE(marks, nullptr);
  step(0.5);
  shoot("markers");

  ResultViewController* result = validate(marks);
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(barsShown(result));
  // The hint bubble shows above the bottom bar, whole and on screen.
  KelvoFiltersMessage* bubble = result->filtersMessage();
  ASSERT_NE(bubble, nullptr);
  step(1.2);
  EXPECT_TRUE(bubble->isVisible());
  EXPECT_FALSE(bubble->visibleRegion().isEmpty()) << "the hint is recorded as shown but cannot be seen";
  EXPECT_TRUE(windowRect().contains(rectInWindow(bubble)));
  EXPECT_LE(rectInWindow(bubble).bottom(), rectInWindow(result->bottomBar()).top());
  shoot("result-with-hint");

  // A tap on the photo hides the bars (and the hint with them); another brings them back.
  clickAt(window(), QPoint(384, 500));
  step(0.7);
  EXPECT_FALSE(barsShown(result));
  clickAt(window(), QPoint(384, 500));
  step(0.7);
  ASSERT_TRUE(barsShown(result));

  // The strip opens at the first click; home is within reach and goes home.
  click(result->filtersButton());
  step(0.7);
  EXPECT_TRUE(result->filtersViewIsOpen());
  EXPECT_TRUE(tools_.queriesOnMainThread.isEmpty());
  shoot("filters-open");
  ASSERT_TRUE(wholeWithinReach(result->startOverButton()));
  click(result->startOverButton());
  step(1.0);
  EXPECT_EQ(top<HomeViewController>(), home);
  EXPECT_EQ(home->library()->numPhotos(), 1);
}

// A group photo: the chooser keeps the whole photo in a temporary file until the
// program ends; a copy of the program that was killed leaves its files for the next
// start to remove.
// With the glamour product installed, its filter is open: a click gives the glamour
// look with the fattened face (long hair over the head, a wider face), not the main
// effect, and the entry keeps it.
TEST_F(PhotoRoadJourney, GlamourFilterGivesItsOwnLook) {
  tools_.installed = {"ravelle"};
  launch("phone");
  auto* home = top<HomeViewController>();
  ASSERT_NE(home, nullptr);
  ASSERT_NE(startAndPickTheSample(home), nullptr);
  MarksViewController* marks = waitForMarkers();
  ASSERT_NE(marks, nullptr);
  ResultViewController* result = validate(marks);
  ASSERT_NE(result, nullptr);
  const Image fattened = ChoicesManager::sharedManager().oldImage();

  click(result->filtersButton());
  step(0.7);
  ASSERT_TRUE(result->filtersViewIsOpen());
  KelvoFiltersIcon* glamour = icon(result, 13);
  ASSERT_NE(glamour, nullptr);
  ASSERT_TRUE(serveUntil([&] { return !glamour->isLocked(); }));
  click(glamour);
  ASSERT_TRUE(serveUntil([&] { return !glamour->activity(); }));
  step(KelvoResultViewController::kBarsAfterResult + 1.5);
  shoot("glamour");
  EXPECT_EQ(ChoicesManager::sharedManager().filterId(), 13);
  const QImage shown = ChoicesManager::sharedManager().oldImage().bitmap();
  ASSERT_EQ(shown.size(), QSize(640, 960));
  // The hair alone covers a third of the picture or more.
  int differing = 0;
  const QImage before = fattened.bitmap().convertToFormat(QImage::Format_ARGB32);
  const QImage after = shown.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < after.height(); y += 4)
    for (int x = 0; x < after.width(); x += 4)
      if (std::abs(qGray(after.pixel(x, y)) - qGray(before.pixel(x, y))) > 12) ++differing;
  EXPECT_GT(differing, (after.width() / 4) * (after.height() / 4) / 3);
  EXPECT_TRUE(result->previewShowsResult());
  ASSERT_TRUE(serveUntil([&] { return !result->isStoring(); }));
  LibraryManager::sharedManager().waitUntilIdle();
}

TEST_F(PhotoRoadJourney, GroupPhotoLeavesNoTemporaryFileBehind) {
  const QString shared = temp_.filePath("private");
  const auto leave = [](const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a whole photo");
  };
  leave(shared + "/999999999/original.jpg");
  leave(shared + "/999999999/mail-x1Y2z3/Tarvek.jpg");
  launch("phone");
  EXPECT_FALSE(QFileInfo::exists(shared + "/999999999"));

  finder_->extraFaces = 1;
  auto* home = top<HomeViewController>();
  ASSERT_NE(home, nullptr);
  ASSERT_NE(startAndPickTheSample(home), nullptr);
  step(KelvoImagePicker::kMinimumDetectionTime + 0.6);
  auto* chooser = top<KelvoFaceChooserViewController>();
  ASSERT_NE(chooser, nullptr);
  shoot("face-chooser");
  const QString photo = PrivateTempFolder::filePath("original.jpg");
  ASSERT_TRUE(QFile::exists(photo));
  ASSERT_EQ(chooser->faceButtons().size(), 2);
  click(chooser->faceButtons().front());
  ASSERT_TRUE(serveUntil([&] { return top<MarksViewController>() != nullptr; }));
  step(0.6);

  // The program is stopped: its temporary files go with it.
  app_->applicationWillTerminate();
  EXPECT_FALSE(QFile::exists(photo));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(photo).path()));
}

// No face found, and the photo's kept copy damaged before the markers are validated:
// the photo cannot be framed again around them. The person is told before the result
// comes, made from the photo as the markers screen showed it.
TEST_F(PhotoRoadJourney, APhotoThatCannotBeFramedAgainIsSaidAndTheResultFollows) {
  finder_->hideFaces = true;
  launch("phone");
  ASSERT_NE(startAndPickTheSample(top<HomeViewController>()), nullptr);
  step(0.5);
  AlertView* noFace = alertTitled("no face title");
  ASSERT_NE(noFace, nullptr);
  click(noFace->buttonAtIndex(1));
  MarksViewController* marks = waitForMarkers();
  ASSERT_NE(marks, nullptr);
  const QImage shown = ChoicesManager::sharedManager().originalImage().bitmap();
  QFile copy(PrivateTempFolder::filePath("original.jpg"));
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
  copy.write("no longer a photo");
  copy.close();

  ChoicesManager::sharedManager().setOldImage(Image());
  click(marks->validButton());
  ASSERT_TRUE(serveUntil([&] { return alertTitled("photo not reframed title") != nullptr; })) << "nothing said";
  EXPECT_EQ(top<MarksViewController>(), marks) << "the result came before the person was told";
  AlertView* said = alertTitled("photo not reframed title");
  EXPECT_EQ(said->message(), LocalizedTexts::text("photo not reframed text"));
  step(0.5);
  shoot("not-reframed");
  click(said->buttonAtIndex(said->cancelButtonIndex()));
  step(1.0);
  ASSERT_NE(top<ResultViewController>(), nullptr);
  EXPECT_TRUE(serveUntil([] { return !ChoicesManager::sharedManager().oldImage().isNull(); }));
  EXPECT_EQ(ChoicesManager::sharedManager().originalImage().bitmap(), shown);
  EXPECT_FALSE(QFile::exists(PrivateTempFolder::filePath("original.jpg")));
}

}  // namespace
