#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryFile>
#include <cstring>
#include <functional>
#include <dlib/image_processing.h>

#include "platform/DlibFaceFinder.h"
#include "platform/FaceShapeModel.h"
#include "TarvekResourcesDir.h"

namespace {
dlib::array2d<unsigned char> grayOf(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  dlib::array2d<unsigned char> out(gray.height(), gray.width());
  for (int y = 0; y < gray.height(); ++y) std::memcpy(&out[y][0], gray.constScanLine(y), gray.width());
  return out;
}

// dlib's own predictor and ours, read once from the same file for the whole program.
struct Models {
  dlib::shape_predictor dlibs;
  std::shared_ptr<const FaceShapeModel> ours;
  QString error;
};
const Models& models() {
  static const Models* m = [] {
    auto* loaded = new Models;
    const QString path = DlibFaceFinder::defaultModelPath();
    dlib::deserialize(QFile::encodeName(path).toStdString()) >> loaded->dlibs;
    loaded->ours = FaceShapeModel::fromDlibFile(path, &loaded->error);
    return loaded;
  }();
  return *m;
}

// A copy of the layout that the test may damage.
QByteArray layoutCopy() { return QByteArray(models().ours->data(), static_cast<qsizetype>(models().ours->size())); }

std::shared_ptr<const FaceShapeModel> read(const QByteArray& bytes, QString* error) {
  auto owner = std::make_shared<const QByteArray>(bytes);
  return FaceShapeModel::fromBytes(owner->constData(), static_cast<std::size_t>(owner->size()), owner, error);
}

// The same layout stored in a file after other bytes, as the model cache keeps it;
// the file is gone once the model has its own handle on it.
std::shared_ptr<const FaceShapeModel> readFromFile(const QByteArray& bytes, QString* error) {
  QTemporaryFile file;
  if (!file.open()) return nullptr;
  const QByteArray before(40, 'x');
  file.write(before + bytes);
  file.flush();
  return FaceShapeModel::fromFile(file.handle(), before.size(), bytes.size(), error);
}
}  // namespace

TEST(FaceShapeModelTest, PredictsExactlyWhatDlibPredicts) {
  const Models& m = models();
  ASSERT_TRUE(m.ours) << m.error.toStdString();
  ASSERT_EQ(m.ours->num_parts(), 68u);
  const QImage sample(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
  const dlib::array2d<unsigned char> gray = grayOf(sample);
  // The face, a box off it and one partly outside the picture: every feature pixel
  // path (inside, outside) is taken.
  const dlib::rectangle boxes[] = {{170, 60, 330, 220}, {20, 300, 120, 400}, {-40, -40, 90, 90}};
  for (const dlib::rectangle& box : boxes) {
    const dlib::full_object_detection expected = m.dlibs(gray, box);
    const dlib::full_object_detection got = m.ours->predict(gray, box);
    ASSERT_EQ(got.num_parts(), expected.num_parts());
    for (unsigned long i = 0; i < got.num_parts(); ++i) EXPECT_EQ(got.part(i), expected.part(i)) << "part " << i;
  }
}

TEST(FaceShapeModelTest, TheLayoutReadFromAFilePredictsTheSame) {
  const Models& m = models();
  ASSERT_TRUE(m.ours);
  QString error;
  const std::shared_ptr<const FaceShapeModel> fromFile = readFromFile(layoutCopy(), &error);
  ASSERT_TRUE(fromFile) << error.toStdString();
  EXPECT_EQ(fromFile->data(), nullptr);
  const dlib::array2d<unsigned char> gray = grayOf(QImage(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png")));
  for (const dlib::rectangle& box : {dlib::rectangle(170, 60, 330, 220), dlib::rectangle(-40, -40, 90, 90)}) {
    const dlib::full_object_detection expected = m.ours->predict(gray, box);
    const dlib::full_object_detection got = fromFile->predict(gray, box);
    ASSERT_EQ(got.num_parts(), expected.num_parts());
    for (unsigned long i = 0; i < got.num_parts(); ++i) EXPECT_EQ(got.part(i), expected.part(i)) << "part " << i;
  }
}

TEST(FaceShapeModelTest, TheLayoutReadsBackAndDamageIsRefused) {
  ASSERT_TRUE(models().ours);
  QString error;
  ASSERT_TRUE(read(layoutCopy(), &error)) << error.toStdString();

  // Words of the layout: magic, parts, cascades, trees, splits, pixels, then the
  // initial shape (2 x 68 floats), then the anchors.
  struct Case {
    const char* what;
    std::function<void(QByteArray&)> damage;
  };
  const auto setWord = [](QByteArray& b, qsizetype word, uint32_t v) { std::memcpy(b.data() + 4 * word, &v, 4); };
  const Case cases[] = {
      {"not a shape model", [&](QByteArray& b) { setWord(b, 0, 0); }},
      {"implausible sizes", [&](QByteArray& b) { setWord(b, 4, 14); }},  // 15 leaves: not a full tree
      {"wrong length", [&](QByteArray& b) { b.chop(4); }},
      {"wrong length", [&](QByteArray& b) { setWord(b, 3, 499); }},
      {"anchor out of range", [&](QByteArray& b) { setWord(b, 6 + 136, 68); }},
      {"too short", [&](QByteArray& b) { b.truncate(8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray bytes = layoutCopy();
    c.damage(bytes);
    for (const auto& reader : {&read, &readFromFile}) {
      error.clear();
      EXPECT_FALSE(reader(bytes, &error));
      EXPECT_TRUE(error.contains(QString::fromLatin1(c.what))) << error.toStdString();
    }
  }

  // A split index past the cascade's pixels, found by its place in the layout.
  QByteArray bytes = layoutCopy();
  const uint32_t* words = reinterpret_cast<const uint32_t*>(bytes.constData());
  const qsizetype splitsAt = 6 + 2 * words[1] + 3 * qsizetype(words[2]) * words[5];
  setWord(bytes, splitsAt, words[5]);
  for (const auto& reader : {&read, &readFromFile}) {
    error.clear();
    EXPECT_FALSE(reader(bytes, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("split out of range"))) << error.toStdString();
  }
}

TEST(FaceShapeModelTest, AnUnreadableFileGivesAnError) {
  QString error;
  EXPECT_FALSE(FaceShapeModel::fromDlibFile(QStringLiteral("/nonexistent/model.dat"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(FaceShapeModel::fromDlibFile(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"), &error));
  EXPECT_FALSE(error.isEmpty());
}
