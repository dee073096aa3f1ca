// One photo taken to its result both ways: through the screens, as a person clicks
// from the home screen to the result, and by tarvek-render. Both take the same steps
// (PhotoRoad), so they give the same working photo and the same picture, pixel for
// pixel: with a face found (phone and tablet, whose marker pictures differ), and with
// no face found, where the markers are placed by hand and the full photo is framed
// again around them.
#include "CommandRun.h"
#include "PhotoRoadJourney.h"
#include "core/engine/ImageUtils.h"

namespace {

class PhotoRoadBothWays : public PhotoRoadJourney {
 protected:
  // The largest difference of one channel between two pictures of one size (256 for
  // pictures that cannot be compared).
  static int largestDifference(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size()) return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
      const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
      const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
      for (int col = 0; col < x.width(); ++col) {
        largest = std::max({largest, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                            std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
      }
    }
    return largest;
  }

  // From the library button (the phone's source screen, or the tablet's home screen,
  // whose button opens the file dialog at once) to the detection's outcome.
  void pickTheSample() {
    dialog_.answers = {sample_};
    auto* home = top<HomeViewController>();
    ASSERT_NE(home, nullptr);
    if (profile_ == "tablet") {
      pickFromLibrary(home->libraryButton(), home->imagePicker());
      return;
    }
    click(home->startButton());
    step(0.6);
    auto* source = top<ChoosePicViewController>();
    ASSERT_NE(source, nullptr);
    pickFromLibrary(source->libraryButton(), source->picker());
  }

  // What tarvek-render makes of the sample on this device: the working photo and the
  // result.
  struct Rendered {
    QImage working;
    QImage result;
  };
  Rendered render(const QStringList& extra) {
    QTemporaryDir cache;
    const QString out = temp_.filePath("render");
    QDir().mkpath(out);
    const CommandRun run = runProgram(QStringLiteral("tarvek-render"),
                                      QStringList{sample_, "--device", profile_, "--original", "working.png", "-o",
                                                  "result.png"} + extra,
                                      out, cache.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return {QImage(QDir(out).filePath("working.png")), QImage(QDir(out).filePath("result.png"))};
  }

  // The screens' working photo and result against the command's.
  void expectTheSamePictures(const Rendered& rendered) {
    const ChoicesManager& choices = ChoicesManager::sharedManager();
    EXPECT_EQ(largestDifference(choices.originalImage().bitmap(), rendered.working), 0);
    EXPECT_EQ(largestDifference(choices.oldImage().bitmap(), rendered.result), 0);
  }

  // The face found, the markers left where they start, validated; then the command.
  void foundFaceBothWays(const char* profile) {
    launch(profile);
    pickTheSample();
    ASSERT_FALSE(HasFatalFailure());
    MarksViewController* marks = waitForMarkers();
    ASSERT_NE(marks, nullptr);
    ASSERT_NE(validate(marks), nullptr);
    expectTheSamePictures(render({}));
  }
};

TEST_F(PhotoRoadBothWays, AFoundFaceGivesTheSamePictureOnAPhone) { foundFaceBothWays("phone"); }

// The tablet's marker pictures are larger, which moves where the chin starts.
TEST_F(PhotoRoadBothWays, AFoundFaceGivesTheSamePictureOnATablet) { foundFaceBothWays("tablet"); }

// No face found: the person places the markers where they start and validates; the
// command is given the same markers in the full photo's pixels.
TEST_F(PhotoRoadBothWays, MarkersPlacedByHandGiveTheSamePicture) {
  finder_->hideFaces = true;
  launch("phone");
  pickTheSample();
  ASSERT_FALSE(HasFatalFailure());
  step(0.5);
  AlertView* noFace = alertTitled("no face title");
  ASSERT_NE(noFace, nullptr);
  click(noFace->buttonAtIndex(1));
  MarksViewController* marks = waitForMarkers();
  ASSERT_NE(marks, nullptr);

  const SizeF working = ImageUtils::getImagePixelSize(ChoicesManager::sharedManager().originalImage());
  const SizeF full = ImageUtils::getImagePixelSize(Image(QImage(sample_)));
  QStringList numbers;
  for (Pointer* p : {marks->pointerEyeL(), marks->pointerEyeR(), marks->pointerMouth(), marks->pointerChin()}) {
    const PointF inWorking(p->center().x / marks->imageScale(), p->center().y / marks->imageScale());
    const PointF inFull = ImageUtils::convertPoint(inWorking, working, full);
    numbers << QString::number(inFull.x, 'g', 9) << QString::number(inFull.y, 'g', 9);
  }
  ASSERT_NE(validate(marks), nullptr);
  EXPECT_FALSE(QFile::exists(PrivateTempFolder::filePath("original.jpg"))) << "the photo was not framed again";
  expectTheSamePictures(render({"--markers", numbers.join(',')}));
}

}  // namespace
