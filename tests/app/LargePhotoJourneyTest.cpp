// A large photo picked from the pictures folder, as a person picks it: the whole
// picture is never decoded (Qt's decoder is held to less memory than a whole decode
// of the photo needs, so a whole decode anywhere on the road fails), and the photo
// kept for the face chooser is the person's own file, byte for byte, out of reach of
// later changes to it.
#include <QFile>
#include <QImageReader>

#include "PhotoRoadJourney.h"
#include "platform/PhotoFile.h"

namespace {

// Qt's decoder held to `megabytes` for one picture while it lives.
class DecoderAllowance {
 public:
  explicit DecoderAllowance(int megabytes) : saved_(QImageReader::allocationLimit()) {
    // The photo reader raises the allowance once, on first use: let it do so first.
    (void)PhotoFile::fromData(QByteArray("?"), QStringLiteral("warm-up"));
    QImageReader::setAllocationLimit(megabytes);
  }
  ~DecoderAllowance() { QImageReader::setAllocationLimit(saved_); }

 private:
  int saved_;
};

class LargePhotoJourney : public PhotoRoadJourney {
 protected:
  // The sample at 4096 x 4096 (64 MB decoded whole), saved as the person's JPEG.
  void SetUp() override {
    PhotoRoadJourney::SetUp();
    large_ = temp_.filePath("large.jpg");
    ASSERT_TRUE(QImage(sample_).scaled(4096, 4096, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(large_, "JPEG", 90));
    QFile file(large_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    largeBytes_ = file.readAll();
  }
  // From home, the library button of the source screen, the large photo.
  void pickTheLargePhoto() {
    auto* home = top<HomeViewController>();
    ASSERT_NE(home, nullptr);
    click(home->startButton());
    step(0.6);
    auto* source = top<ChoosePicViewController>();
    ASSERT_NE(source, nullptr);
    dialog_.answers = {large_};
    const int before = finder_->calls.load();
    click(source->libraryButton());
    step(0.5);
    const auto refused = [this] { return alertTitled("photo unreadable title") != nullptr; };
    ASSERT_TRUE(serveUntil([&] { return finder_->calls.load() > before || refused(); }));
    ASSERT_FALSE(refused()) << "the photo was decoded whole";
    ASSERT_TRUE(serveUntil([&] { return source->picker()->pickedPhoto().isNull(); }));
  }
  static QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The working photo shows the sample, not a plain colour.
  static void expectTheSampleWorking() {
    const QImage working = ChoicesManager::sharedManager().originalImage().bitmap();
    ASSERT_FALSE(working.isNull());
    const QImage tiny = working.scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QSet<QRgb> colours;
    for (int y = 0; y < tiny.height(); ++y)
      for (int x = 0; x < tiny.width(); ++x) colours.insert(tiny.pixel(x, y) & 0xF0F0F0u);
    EXPECT_GT(colours.size(), 8);
  }

  QString large_;
  QByteArray largeBytes_;
};

TEST_F(LargePhotoJourney, OneFaceReachesTheMarkersWithoutAWholeDecode) {
  DecoderAllowance allowance(40);
  launch("phone");
  pickTheLargePhoto();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(waitForMarkers(), nullptr);
  expectTheSampleWorking();
}

TEST_F(LargePhotoJourney, AGroupKeepsThePersonsOwnFileForTheFaceTapped) {
  DecoderAllowance allowance(40);
  launch("phone");
  finder_->extraFaces = 1;
  pickTheLargePhoto();
  ASSERT_FALSE(HasFatalFailure());
  step(KelvoImagePicker::kMinimumDetectionTime + 0.6);
  auto* chooser = top<KelvoFaceChooserViewController>();
  ASSERT_NE(chooser, nullptr);
  ASSERT_EQ(chooser->faceButtons().size(), 2);
  EXPECT_TRUE(bytesOf(PrivateTempFolder::filePath("original.jpg")) == largeBytes_) << "the photo was written anew";

  // The person's file changes while the chooser shows: the face tapped is still cut
  // out of the photo picked.
  QImage green(640, 480, QImage::Format_RGB32);
  green.fill(Qt::green);
  ASSERT_TRUE(green.save(large_, "JPEG"));
  click(chooser->faceButtons().front());
  ASSERT_TRUE(serveUntil([&] { return top<MarksViewController>() != nullptr; }));
  step(0.6);
  expectTheSampleWorking();
}

}  // namespace
