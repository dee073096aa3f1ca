#include <QTemporaryDir>

#include "app/ChoosePicViewController.h"
#include "core/engine/ChoicesManager.h"
#include "core/screens/CustomImagePickerController.h"
#include "platform/FileDialog.h"
#include "platform/LocalizedTexts.h"
#include "platform/PrivateTempFolder.h"
#include "platform/camera/CameraDevices.h"
#include "platform/ui/ScreenTestSupport.h"

namespace {

// The library dialog stays open: the test only looks at what the buttons start.
class SilentDialog : public FileDialog {
 public:
  // Counts pickPhoto calls; the Answer is never called, so no photo comes back and only the
  // opening is observed.
  int opened = 0;
  void pickPhoto(QWidget*, const QString&, Answer) override { ++opened; }
};

// An empty screen returned by the Facebook maker, so a test can tell by dynamic_cast that the
// Facebook button opened it.
class AlbumBrowser : public ViewController {};

// A lavfi test pattern used as the only camera when setSources asks for one.
const CameraSource kTestCamera{QStringLiteral("lavfi"), QStringLiteral("testsrc=size=320x240:rate=30"),
                               QStringLiteral("front"), CameraSource::kFront};

class ChoosePicViewControllerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(temp_.isValid());
    PrivateTempFolder::setPathForTesting(temp_.filePath("private"));
    FileDialog::setCurrent(&dialog_);
  }
  // Hooks are undone after ScreenTest's own teardown; nullopt drops the camera list override set
  // in setSources.
  void TearDown() override {
    ScreenTest::TearDown();
    KelvoImagePicker::setFacebookBrowserMaker({});
    FileDialog::setCurrent(nullptr);
    CameraDevices::setListForTesting(std::nullopt);
    PrivateTempFolder::setPathForTesting(QString());
    ChoicesManager::sharedManager().reset();
  }
  // An empty camera list means no camera, and an empty maker means no Facebook, so the matching
  // button is hidden.
  void setSources(bool camera, bool facebook) {
    CameraDevices::setListForTesting(camera ? QList<CameraSource>{kTestCamera} : QList<CameraSource>());
    if (facebook)
      KelvoImagePicker::setFacebookBrowserMaker([](KelvoImagePicker*) { return std::make_shared<AlbumBrowser>(); });
    else
      KelvoImagePicker::setFacebookBrowserMaker({});
  }
  // The source screen pushed over a home stand-in, as the home screen does.
  ChoosePicViewController* show() {
    auto source = std::make_shared<ChoosePicViewController>();
    nav_ = showStack(screen("home"));
    nav_->pushViewController(source, false);
    clock_.advance(1.0);
    return source.get();
  }

  QTemporaryDir temp_;
  SilentDialog dialog_;
  NavigationController* nav_ = nullptr;
};

TEST_F(ChoosePicViewControllerTest, ButtonsShowTheSourcesTheMachineOffersCentred) {
  struct Case {
    bool camera;
    bool facebook;
    const char* message;
    // A hidden button is written as NAN: the loop checks isHidden() against isnan(x) and compares
    // minX only for shown buttons.
    float cameraX, libraryX, facebookX;  // NAN: hidden
  };
  const Case cases[] = {
      {true, true, "choose message with camera", 10.0f, 115.0f, 220.0f},
      // Without a camera the two others sit 10 pt apart about the centre line.
      {false, true, "choose message without camera", NAN, 65.0f, 165.0f},
      {true, false, "choose message with camera", 65.0f, 165.0f, NAN},
      {false, false, "choose message without camera", NAN, 115.0f, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.camera << ", facebook " << c.facebook);
    setSources(c.camera, c.facebook);
    ChoosePicViewController* source = show();
    EXPECT_EQ(source->messageLabel()->text(), LocalizedTexts::text(QString::fromLatin1(c.message)));
    const std::pair<ImageButton*, float> buttons[] = {{source->cameraButton(), c.cameraX},
                                                      {source->libraryButton(), c.libraryX},
                                                      {source->faebookButton(), c.facebookX}};
    for (const auto& [button, x] : buttons) {
      EXPECT_EQ(button->isHidden(), std::isnan(x)) << button->frame().minX();
      if (!std::isnan(x)) {
        EXPECT_FLOAT_EQ(button->frame().minX(), x);
      }
    }
    // Sizes and the row stay as laid out.
    EXPECT_EQ(source->libraryButton()->frame().size, source->faebookButton()->frame().size);
    EXPECT_EQ(source->libraryButton()->frame().minY(), source->cameraButton()->frame().minY());
    // The window is dropped after each case so the next show() lays out a fresh screen for the new
    // sources.
    window_.reset();
  }
}

TEST_F(ChoosePicViewControllerTest, TipsRiseOnATallPhone) {
  setSources(false, false);
  const float regular = show()->tipsImageView()->frame().minY();
  window_.reset();
  // Switching the profile after the reset makes the second show() lay out for the tall phone; the
  // expected shift is 88 − 40 = 48 pt.
  useProfile("phone-tall");
  const float tall = show()->tipsImageView()->frame().minY();
  EXPECT_FLOAT_EQ(tall, regular + 88.0f - 40.0f);
}

// Each source button starts a new photo (the session is reset) and opens its source.
TEST_F(ChoosePicViewControllerTest, SourceButtonsStartANewPhotoInTheirSource) {
  struct Case {
    const char* name;
    ImageButton* (ChoosePicViewController::*button)() const;
    bool opensLibrary;
  };
  for (const Case c : {Case{"library", &ChoosePicViewController::libraryButton, true},
                       Case{"facebook", &ChoosePicViewController::faebookButton, false}}) {
    SCOPED_TRACE(c.name);
    setSources(false, true);
    dialog_.opened = 0;
    ChoosePicViewController* source = show();
    // The flag is set first, so reading false after the tap proves the button reset the session.
    ChoicesManager::sharedManager().setNoFaceDetected(true);
    tap((source->*c.button)());
    clock_.advance(1.0);
    EXPECT_FALSE(ChoicesManager::sharedManager().noFaceDetected());
    ViewController* shown = nav_->modalViewController();
    // The library opens the picker in PhotoLibrary mode and opens the silent dialog exactly once;
    // Facebook shows the AlbumBrowser made by the maker.
    if (c.opensLibrary) {
      auto* picker = dynamic_cast<CustomImagePickerController*>(shown);
      ASSERT_NE(picker, nullptr);
      EXPECT_EQ(picker->sourceType(), CustomImagePickerController::SourceType::PhotoLibrary);
      EXPECT_EQ(dialog_.opened, 1);
    } else {
      EXPECT_NE(dynamic_cast<AlbumBrowser*>(shown), nullptr);
    }
    window_.reset();
  }
}

TEST_F(ChoosePicViewControllerTest, BackReturnsHome) {
  setSources(false, false);
  ChoosePicViewController* source = show();
  ASSERT_FALSE(source->backButton()->frame().isEmpty());
  tap(source->backButton());
  clock_.advance(1.0);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

}  // namespace
