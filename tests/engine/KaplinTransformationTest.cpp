// The face blend: the eye widening, the lighting and saturation decisions on worked
// values, the alignment of the two faces, the mask, and whole picture passes showing
// that the user's face lands on the other one and nothing else of the other photo
// changes, whatever the size of the user's photo, and that the pasted face takes the
// other person's skin colour on real portraits, teeth and eyes keeping their own.
#include "core/engine/KaplinTransformation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <string>

#include "DeviceScope.h"
#include "LevelFace.h"
#include "core/engine/FaceInfosDictionary.h"
#include "core/engine/KelvoScene.h"
#include "core/engine/BundlePicture.h"
#include "platform/Canvas.h"
#include "platform/CieLab.h"
#include "platform/DeviceProfile.h"
#include "platform/PropertyList.h"
#include "platform/ResourceLoader.h"
#include "TarvekResourcesDir.h"

namespace {

using Kind = WarpPlan::Op::Kind;

QImage flat(int w, int h, QColor c) {
  QImage q(w, h, QImage::Format_ARGB32_Premultiplied);
  q.fill(c);
  return q;
}

FaceAnalyzer face(PointF eyeL, PointF eyeR, PointF mouth, PointF chin, SizeF size) {
  return FaceInfosDictionary::analyzer(FaceInfosDictionary::fromPoints(eyeL, eyeR, mouth, chin), size);
}

class KaplinTest : public ::testing::Test {
 protected:
  void TearDown() override { ResourceLoader::setRoot(QString()); }
  static void use(const char* profile) { DeviceProfile::setCurrent(*DeviceProfile::named(profile)); }
  DeviceScope device_{"phone"};
};

TEST_F(KaplinTest, TheEyesOpenOutwardsAroundAProtectedMiddle) {
  auto t = std::make_unique<KaplinTransformation>(Image(flat(300, 400, Qt::gray)));
  const ChoicesSnapshot level = levelFaceSession();
  t->setFrontFaceInfos(FaceInfosDictionary::fromPoints(level.eyeLPos, level.eyeRPos, level.mouthPos, level.chinPos));
  KelvoScene empty;
  t->doOpenGLTransformOnScene(empty);
  const std::vector<WarpPlan::Op> ops = t->meshPlan();
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[0].kind, Kind::StartSafeZone);
  EXPECT_EQ(ops[0].point, PointF(150, 200));
  EXPECT_FLOAT_EQ(ops[0].radius, 85);
  EXPECT_EQ(ops[1].kind, Kind::SafeZoneCurvePower);
  EXPECT_FLOAT_EQ(ops[1].value, 0.1f);
  EXPECT_EQ(ops[2].kind, Kind::CurvePower);
  EXPECT_FLOAT_EQ(ops[2].value, 0.5f);
  // Each eye 0.1 eye distances further out, within 0.8 eye distances.
  EXPECT_EQ(ops[3].kind, Kind::Stretch);
  EXPECT_EQ(ops[3].point, PointF(100, 200));
  EXPECT_EQ(ops[3].toPoint, PointF(90, 200));
  EXPECT_FLOAT_EQ(ops[3].radius, 80);
  EXPECT_EQ(ops[4].point, PointF(200, 200));
  EXPECT_EQ(ops[4].toPoint, PointF(210, 200));
}

TEST_F(KaplinTest, AFaceLitMoreUnevenlyThanTheOtherHasItsContrastReduced) {
  struct Case {
    const char* what;
    RGBColor backL, backR, frontL, frontR;
    bool matches;
    float contrast;
    int median, minLum, maxLum;
  } cases[] = {
      {"uneven front, even back", {150, 150, 150}, {150, 150, 150}, {200, 200, 200}, {140, 140, 140}, true,
       -60 / 255.0f, 170, 140, 200},
      // A difference under 255 still counts: the quotient is not an integer one.
      {"slightly uneven front", {150, 150, 150}, {150, 150, 150}, {150, 150, 150}, {160, 160, 160}, true,
       -10 / 255.0f, 155, 150, 160},
      {"back as uneven, other way", {120, 120, 120}, {180, 180, 180}, {180, 180, 180}, {120, 120, 120}, false, 0, 0, 0, 0},
      {"front more even", {180, 180, 180}, {140, 140, 140}, {150, 150, 150}, {170, 170, 170}, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto m = KaplinTransformation::lightingMatch(c.backL, c.backR, c.frontL, c.frontR);
    ASSERT_EQ(m.has_value(), c.matches);
    if (!m) continue;
    EXPECT_FLOAT_EQ(m->contrast, c.contrast);
    EXPECT_EQ(m->medianLuminosity, c.median);
    EXPECT_EQ(m->minLum, c.minLum);
    EXPECT_EQ(m->maxLum, c.maxLum);
  }
}

TEST_F(KaplinTest, StronglyColouredSkinCapsTheSaturation) {
  const RGBColor plain{200, 170, 150};
  // max - min(red, max(green, blue)): 110 is not over the limit, 111 is.
  EXPECT_FALSE(KaplinTransformation::needsSaturationLimit({230, 120, 100}, plain));
  EXPECT_TRUE(KaplinTransformation::needsSaturationLimit({231, 120, 100}, plain));
  EXPECT_TRUE(KaplinTransformation::needsSaturationLimit(plain, {100, 231, 120}));
  EXPECT_FALSE(KaplinTransformation::needsSaturationLimit(plain, plain));
}

TEST_F(KaplinTest, TheFacesAlignByEyesMouthAndChin) {
  const FaceAnalyzer back = face({100, 100}, {200, 100}, {150, 180}, {150, 220}, {400, 400});
  const FaceAnalyzer half = face({50, 50}, {100, 50}, {75, 110}, {75, 140}, {400, 400});
  const auto a = KaplinTransformation::alignment(back, half);
  EXPECT_FLOAT_EQ(a.sx, 2.0f);         // eye distances 100 and 50
  EXPECT_FLOAT_EQ(a.sy, 120.0f / 90);  // eyes to chin 120 and 90
  EXPECT_NEAR(a.theta, 0, 1e-6);

  // The user's face turned anticlockwise on screen by 0.15: turned back by as much.
  const float r = 0.15f;
  const auto turn = [r](PointF p) {
    const float x = p.x - 200, y = p.y - 200;
    return PointF(200 + x * std::cos(r) + y * std::sin(r), 200 - x * std::sin(r) + y * std::cos(r));
  };
  const FaceAnalyzer turned =
      face(turn({100, 100}), turn({200, 100}), turn({150, 180}), turn({150, 220}), {400, 400});
  const auto b = KaplinTransformation::alignment(back, turned);
  EXPECT_NEAR(b.theta, -r, 1e-5);
  EXPECT_NEAR(b.sx, 1, 1e-5);
  EXPECT_NEAR(b.sy, 1, 1e-5);

  // A mouth lower under the eyes than the other person's widens the mask down to it.
  const FaceAnalyzer lowMouth = face({50, 50}, {100, 50}, {75, 100}, {75, 110}, {400, 400});
  const PointF q = KaplinTransformation::maskMouth(back, lowMouth, 2.0f);  // 50 * 2 below the eyes
  EXPECT_NEAR(q.x, 150, 1e-4);
  EXPECT_NEAR(q.y, 400 - 200, 1e-4);
  EXPECT_EQ(KaplinTransformation::maskMouth(back, lowMouth, 1.0f), back.mouthPos());
}

TEST_F(KaplinTest, TheMaskShowsTheFaceAndHidesTheRest) {
  // The mask's own reference points on a canvas as wide as the picture: drawn as it is.
  const Image mask = KaplinTransformation::createMaskImageForBaseEyeL({229, 525}, {404, 525}, {316, 360});
  const QImage m = mask.bitmap();
  ASSERT_EQ(m.size(), QSize(640, 960));
  EXPECT_EQ(qBlue(m.pixel(316, 960 - 450)), 0);    // between the eyes and the mouth
  EXPECT_EQ(qBlue(m.pixel(316, 960 - 380)), 0);    // the mouth
  EXPECT_EQ(qBlue(m.pixel(20, 20)), 255);          // far from the face
  EXPECT_EQ(qBlue(m.pixel(316, 960 - 780)), 255);  // the forehead stays the other person's
  EXPECT_EQ(qBlue(m.pixel(316, 960 - 200)), 255);  // so does the neck

  QTemporaryDir dir;
  ResourceLoader::setRoot(dir.path());
  const QImage none = KaplinTransformation::createMaskImageForBaseEyeL({229, 525}, {404, 525}, {316, 360}).bitmap();
  EXPECT_EQ(none, flat(640, 960, Qt::white));
}

// The other photo: 400 x 600, eyes at (150, 200) and (250, 200), mouth (200, 290),
// chin (200, 340); drawn 1.6 times as large on the phone's 640 x 960 canvas.
QVariantMap otherPoints() { return FaceInfosDictionary::fromPoints({150, 200}, {250, 200}, {200, 290}, {200, 340}); }

Image blend(const QImage& user, const QVariantMap& userPoints, const QImage& other) {
  auto t = std::make_unique<KaplinTransformation>(Image(user));
  t->setAdditionalImage(Image(other));
  t->setFrontFaceInfos(userPoints);
  t->setBackFaceInfos(otherPoints());
  KelvoScene empty;
  t->doOpenGLTransformOnScene(empty);
  return t->doImageTransformOnImage(Image(user));
}

TEST_F(KaplinTest, OutsideTheMaskTheOtherPhotoShowsAsScaled) {
  QImage other(400, 600, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 400; ++x) other.setPixel(x, y, qRgb(x * 255 / 400, y * 255 / 600, 128));
  const QImage user = flat(320, 480, QColor(230, 190, 170));
  const QImage out =
      blend(user, FaceInfosDictionary::fromPoints({110, 180}, {210, 180}, {160, 265}, {160, 320}), other).bitmap();
  ASSERT_EQ(out.size(), QSize(640, 960));
  Canvas expected(640, 960, Canvas::Frame::YUp);
  expected.drawImage(other, RectF(0, 0, 640, 960));
  const QImage mask =
      KaplinTransformation::createMaskImageForBaseEyeL({240, 640}, {400, 640}, {320, 496}).bitmap();
  int compared = 0, pasted = 0;
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 640; ++x) {
      if (qBlue(mask.pixel(x, y)) == 255) {
        ++compared;
        ASSERT_EQ(out.pixel(x, y), expected.image().pixel(x, y)) << x << ", " << y;
      } else if (qBlue(mask.pixel(x, y)) == 0) {
        ++pasted;
      }
    }
  EXPECT_GT(compared, 500000);
  EXPECT_GT(pasted, 10000);
}

// The user's markers are in their photo's pixels and the photo is stretched over the
// canvas: a mark on the user's nose must land on the other person's nose, at
// (200, 245) of the other photo, whatever the user's photo and the device.
TEST_F(KaplinTest, TheUsersNoseLandsOnTheOtherNose) {
  const QColor skin(210, 160, 140);
  const QImage other = flat(400, 600, skin);
  struct Case {
    const char* profile;
    int w, h;
    float k;  // the other photo's scale on the canvas
  } cases[] = {{"phone", 320, 480, 1.6f}, {"phone", 640, 960, 1.6f}, {"phone-1x", 640, 960, 0.8f},
               {"phone", 400, 400, 1.6f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    use(c.profile);
    // The same face shape in the user's photo, placed by fractions of its size.
    const auto at = [&](float fx, float fy) { return PointF(fx * c.w, fy * c.h); };
    QImage user = flat(c.w, c.h, skin);
    const PointF nose = at(0.5f, 0.49f);
    {
      QPainter p(&user);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(QColor(20, 20, 20));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(nose.x, nose.y), c.w * 0.03, c.h * 0.03);
    }
    const QVariantMap points =
        FaceInfosDictionary::fromPoints(at(0.35f, 0.4f), at(0.65f, 0.4f), at(0.5f, 0.58f), at(0.5f, 0.68f));
    const QImage out = blend(user, points, other).bitmap();
    // In both faces the mouth lies 9/14 of the way from the eyes to the chin and the
    // nose half way to the mouth.
    const QPoint expected(static_cast<int>(200 * c.k), static_cast<int>(245 * c.k));
    EXPECT_LT(qGray(out.pixel(expected)), 60);
    EXPECT_GT(qGray(out.pixel(expected + QPoint(0, static_cast<int>(60 * c.k)))), 120);
  }
}

// --- The pasted face's colour on real portraits -------------------------------------

// The bundled astronaut as a working photo: cut around her face and enlarged four
// times to 640 x 960, with her markers (measured with the face shape model).
struct Portrait {
  QImage photo;
  QVariantMap points;
};

Portrait astronaut() {
  const QImage sample(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
  const QPointF corner(145, 20);
  const auto at = [&](float x, float y) {
    const QPointF p = (QPointF(x, y) - corner) * 4.0;
    return PointF(static_cast<float>(p.x()), static_cast<float>(p.y()));
  };
  return {sample.copy(145, 20, 160, 240).scaled(640, 960, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
          FaceInfosDictionary::fromPoints(at(203.3f, 101.5f), at(247.0f, 103.7f), at(223.0f, 145.5f), at(221.0f, 178.0f))};
}

// Her skin made a ruddy brown, her hair, eyes and teeth left as they are: each pixel
// moved as far as its colour is that of her cheeks.
Portrait ruddy(Portrait p) {
  const double skin[3] = {205, 168, 140}, ruddySkin[3] = {120, 56, 48};
  const double sum = skin[0] + skin[1] + skin[2];
  QImage& img = p.photo;
  img = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const double c[3] = {double(qRed(line[x])), double(qGreen(line[x])), double(qBlue(line[x]))};
      const double s = c[0] + c[1] + c[2] + 1e-6;
      const double chroma = std::hypot(c[0] / s - skin[0] / sum, c[1] / s - skin[1] / sum);
      const double w = std::clamp((0.08 - chroma) / 0.04, 0.0, 1.0) * std::clamp((s / sum - 0.3) / 0.2, 0.0, 1.0);
      const auto moved = [&](int k) { return static_cast<int>(c[k] + w * (c[k] * ruddySkin[k] / skin[k] - c[k])); };
      line[x] = qRgb(moved(0), moved(1), moved(2));
    }
  }
  return p;
}

struct Other {
  QImage photo;
  QVariantMap points;
};

Other bundledOther() {
  const PropertyListReadResult points =
      PropertyList::readFile(ResourceLoader::pathForResource(QStringLiteral("KPphoto1"), QStringLiteral("plist")));
  return {BundlePicture::named(QStringLiteral("KPphoto1.jpg")), points.value.toMap()};
}

// The pasted face against the other photo's own face in the same place: an ellipse
// from the brows to below the mouth, cheek to cheek, around the other face's eyes and
// mouth on the canvas. The mean CIELAB a* and b* shifts, and the share of its pixels
// that are green (green above red by more than 8), which no skin is.
struct FaceColour {
  double da = 0, db = 0, green = 0;
};

FaceColour pastedFaceColour(const QImage& result, const Other& other) {
  const double k = double(result.width()) / other.photo.width();
  const auto at = [&](const char* name) {
    return QPointF(other.points.value(QString::fromLatin1(name) + 'X').toDouble(),
                   other.points.value(QString::fromLatin1(name) + 'Y').toDouble()) * k;
  };
  const QPointF eyeL = at("eyeLPos"), eyeR = at("eyeRPos"), mouth = at("mouthPos"), eyes = (eyeL + eyeR) / 2.0;
  const QPointF centre = (eyes + mouth) / 2.0;
  const double rx = 0.85 * std::hypot(eyeR.x() - eyeL.x(), eyeR.y() - eyeL.y());
  const double ry = 0.95 * std::hypot(mouth.x() - eyes.x(), mouth.y() - eyes.y());
  Canvas own(result.width(), result.height(), Canvas::Frame::YUp);
  const double h = other.photo.height() * k;
  own.drawImage(other.photo, RectF(0, static_cast<float>(result.height() - h), static_cast<float>(result.width()), static_cast<float>(h)));
  const QImage reference = own.image();
  FaceColour f;
  int n = 0;
  for (int y = 0; y < result.height(); ++y)
    for (int x = 0; x < result.width(); ++x) {
      const double u = (x + 0.5 - centre.x()) / rx, v = (y + 0.5 - centre.y()) / ry;
      if (u * u + v * v > 1.0) continue;
      const QRgb p = result.pixel(x, y);
      const CieLab pasted = CieLab::of(p), theirs = CieLab::of(reference.pixel(x, y));
      f.da += pasted.a - theirs.a;
      f.db += pasted.b - theirs.b;
      f.green += qGreen(p) - qRed(p) > 8;
      ++n;
    }
  f.da /= n;
  f.db /= n;
  f.green /= n;
  return f;
}

TEST_F(KaplinTest, ThePastedFaceTakesTheOtherSkinAndItsTeethStayTeeth) {
  const Other other = bundledOther();
  ASSERT_FALSE(other.photo.isNull());
  ASSERT_FALSE(other.points.isEmpty());
  struct Case {
    const char* what;
    Portrait user;
  } cases[] = {
      // Her forehead lies under a fringe and her cheeks are lit: the patches beside
      // her eyes are lighter and yellower than her face.
      {"the bundled astronaut", astronaut()},
      // A ruddy skin taking a yellower one: teeth and the whites of the eyes scaled
      // like the skin turn green.
      {"the astronaut, ruddy", ruddy(astronaut())},
      {"the other face on itself", {other.photo, other.points}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = std::make_unique<KaplinTransformation>(Image(c.user.photo));
    t->setAdditionalImage(Image(other.photo));
    t->setFrontFaceInfos(c.user.points);
    t->setBackFaceInfos(other.points);
    KelvoScene empty;
    t->doOpenGLTransformOnScene(empty);
    const FaceColour f = pastedFaceColour(t->doImageTransformOnImage(Image(c.user.photo)).bitmap(), other);
    EXPECT_LE(std::abs(f.da), 3.0) << "a* shift " << f.da;
    EXPECT_LE(std::abs(f.db), 4.0) << "b* shift " << f.db;
    EXPECT_LT(f.green, 0.0005) << "green share " << f.green;
  }
}

}  // namespace
