// tarvek-render: the photo road without the screens. Reads a portrait, finds the face
// nearest the centre, makes the working photo, places the markers where the markers
// screen puts them by default, runs the effect and writes the result as PNG.
//
// Exit codes: 0 written; 1 the photo cannot be used (unreadable, not an image, no
// face); 2 bad command line; 3 the effect or the writing failed.
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QCoreApplication>
#include <QSaveFile>
#include <cmath>
#include <cstdio>
#include <future>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "app/EffectRegistry.h"
#include "app/EffectRunner.h"
#include "app/MarksViewController.h"
#include "core/engine/ChoicesManager.h"
#include "core/engine/FaceDetectionWaiter.h"
#include "core/engine/FaceDetector.h"
#include "core/engine/FaceMarkersCheck.h"
#include "core/engine/KelvoTransformation.h"
#include "core/engine/PickedPhoto.h"
#include "core/library/PngEncoder.h"
#include "core/screens/MarkerPlacement.h"
#include "core/screens/PhotoRoad.h"
#include "platform/DeviceProfile.h"
#include "platform/DlibFaceFinder.h"
#include "platform/PhotoFile.h"
#include "platform/ImageDecoderMessages.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/StandardErrorCapture.h"

namespace {
enum Exit { kOk = 0, kBadPhoto = 1, kUsage = 2, kFailed = 3 };

void say(const QString& line) {
  std::printf("%s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
}

void fail(const QString& line) { std::fprintf(stderr, "tarvek-render: %s\n", line.toLocal8Bit().constData()); }

// Prints "what... " now and the outcome with the time taken on done(), so a slow step
// shows at once. What is logged meanwhile (the engine's lines go to standard error) is
// held and written after that line instead of into the middle of it.
class Step {
 public:
  explicit Step(const QString& what) : log_(std::in_place) {
    std::printf("%s... ", what.toLocal8Bit().constData());
    std::fflush(stdout);
    timer_.start();
  }
  ~Step() { passOnLog(); }
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;
  void done(const QString& outcome = QStringLiteral("done")) {
    say(QStringLiteral("%1 (%2 s)").arg(outcome).arg(timer_.elapsed() / 1000.0, 0, 'f', 2));
    passOnLog();
  }

 private:
  void passOnLog() {
    if (!log_) return;
    const QStringList lines = log_->lines();
    log_.reset();
    for (const QString& line : lines) Log::write(line);
  }
  QElapsedTimer timer_;
  std::optional<LogCapture> log_;
};

// Comma-separated finite numbers, as many as one of `counts`; empty otherwise.
std::vector<float> parseNumbers(const QString& text, std::initializer_list<int> counts) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (std::find(counts.begin(), counts.end(), parts.size()) == counts.end()) return {};
  std::vector<float> v;
  for (const QString& part : parts) {
    bool ok = false;
    v.push_back(part.trimmed().toFloat(&ok));
    if (!ok || !std::isfinite(v.back())) return {};
  }
  return v;
}

// "LX,LY,RX,RY,MX,MY[,CX,CY]" in pixels of the photo as shown.
std::optional<FaceMarkers> parseMarkers(const QString& text) {
  const std::vector<float> v = parseNumbers(text, {6, 8});
  if (v.empty()) return std::nullopt;
  FaceMarkers m{};
  m.eyeL = PointF(v[0], v[1]);
  m.eyeR = PointF(v[2], v[3]);
  m.mouth = PointF(v[4], v[5]);
  if (v.size() == 8) {
    m.chin = PointF(v[6], v[7]);
  } else {
    // The markers screen's chin for a photo without a detected face.
    m.chin = m.mouth + (m.mouth - (m.eyeL + m.eyeR) * 0.5f) * 0.6f;
  }
  return m;
}

// Why markers given in pixels of the photo as shown cannot frame a face on it; empty
// when they can.
QString markersProblem(const std::vector<PointF>& given, const FaceMarkers& markers, SizeF photo) {
  for (PointF p : given) {
    if (!(p.x >= 0.0f && p.x <= photo.width && p.y >= 0.0f && p.y <= photo.height)) {
      return QStringLiteral("the marker at (%1, %2) lies outside the photo, which is %3 x %4 pixels")
          .arg(p.x)
          .arg(p.y)
          .arg(photo.width)
          .arg(photo.height);
    }
  }
  // Markers that cannot describe a face (swapped eyes, a mouth above them...) would
  // warp the photo inside out or blow a few pixels up to the whole frame.
  const FaceMarkersCheck::Result face = FaceMarkersCheck::check(markers.eyeL, markers.eyeR, markers.mouth, markers.chin);
  if (!face.ok()) return QStringLiteral("--markers: %1").arg(face.detail);
  return {};
}

// Passes on to standard error what others wrote there while the photo was decoded,
// leaving out libpng's lines.
void passOnOthersLines(const QByteArray& held) {
  for (const QByteArray& line : held.split('\n')) {
    if (line.isEmpty() || line.startsWith("libpng ")) continue;
    std::fprintf(stderr, "%s\n", line.constData());
  }
}

// "LX,LY,RX,RY": a left and a right point.
std::optional<std::pair<PointF, PointF>> parsePair(const QString& text) {
  const std::vector<float> v = parseNumbers(text, {4});
  if (v.empty()) return std::nullopt;
  return std::make_pair(PointF(v[0], v[1]), PointF(v[2], v[3]));
}

// The ears and eyebrows the baldness filter needs: the ears where the face's outline
// meets them when the detector traced it (a turned head keeps its skull where it is
// while eyes and mouth move over, and ears placed about the eyes would move the bald
// scalp off the skull with them), the rest where the markers screen puts them by
// default around the session's eyes; points already placed stay.
void placeEarsAndEyebrows(const std::optional<std::pair<PointF, PointF>>& outlineEars) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  const ChoicesSnapshot before = choices.snapshot();
  // At scale 1 the screen points come out in photo pixels.
  MarkerPlacementResult placed = MarkerPlacement::defaultPlacement(
      PhotoRoad::placementInput(before, {QStringLiteral("ears"), QStringLiteral("eyebrows")}, 1.0f));
  if (outlineEars) {
    placed.earL = outlineEars->first;
    placed.earR = outlineEars->second;
  }
  const auto keep = [](PointF current, std::optional<PointF>& p) {
    if (!current.isZero() || !p || !p->isFinite()) p = current;
  };
  keep(before.earLPos, placed.earL);
  keep(before.earRPos, placed.earR);
  keep(before.eyebrowLPos, placed.eyebrowL);
  keep(before.eyebrowRPos, placed.eyebrowR);
  PhotoRoad::takeMarkers(placed, 1.0f);
}

QString pointText(PointF p) { return QStringLiteral("(%1, %2)").arg(p.x, 0, 'f', 1).arg(p.y, 0, 'f', 1); }

// Encoded as the library encodes its pictures (zlib's fastest level), written through
// a temporary file renamed into place: a failure leaves no file.
bool writePng(const QImage& image, const QString& path) {
  const QByteArray png = PngEncoder::encode(Image(image));
  if (png.isEmpty()) {
    fail(QStringLiteral("cannot write %1: the picture cannot be encoded as PNG").arg(path));
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
    fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return false;
  }
  say(QStringLiteral("wrote %1").arg(QFileInfo(path).absoluteFilePath()));
  return true;
}

// The working photo around the face nearest the centre, with the session's markers
// placed as the markers screen places them by default and validated untouched: the
// photo road of the screens, step for step. Null when there is no face. The detector
// looks at a small copy of the photo and the crop at the part of it that shows: a
// large photo is never decoded whole.
Image workingPhotoFromDetection(const PickedPhoto& photo, std::optional<std::pair<PointF, PointF>>* outlineEars) {
  Step loading(QStringLiteral("loading the face model"));
  const bool modelLoaded = DlibFaceFinder::shared()->waitUntilLoaded();
  loading.done(modelLoaded ? QStringLiteral("done") : QStringLiteral("failed"));

  Step finding(QStringLiteral("finding faces"));
  FaceDetectionWaiter waiter;
  {
    auto detector = FaceDetector::create();
    detector->setDelegate(&waiter);
    photo.detectFaces(*detector);
  }
  const std::optional<FaceDetectorFaces> answer = waiter.wait();
  if (!answer) {
    finding.done(QStringLiteral("none"));
    return Image();
  }
  const FaceDetectorFaces& found = *answer;
  finding.done(QStringLiteral("%1 found").arg(found.faces.size()));

  const std::optional<FaceDetector::FaceInfo> face = PhotoRoad::centredFace(found, photo.shownSize());
  if (!face) return Image();
  const FaceDetector::Cropped working = photo.croppedAroundFace(face->bounds);
  if (working.image.isNull()) return Image();
  PhotoRoad::takeFoundFace(working, *face);
  PhotoRoad::takeDefaultMarkers(MarksViewController::defaultMarkersType());
  // The face's outline at the ears, in photo pixels like the markers.
  const RectF R = working.faceRect;
  const auto inFace = [&R](PointF f) { return PointF(f.x * R.width() + R.x(), f.y * R.height() + R.y()); };
  if (!face->leftEarPos.isZero() && !face->rightEarPos.isZero() && !R.isNull())
    *outlineEars = std::make_pair(inFace(face->leftEarPos), inFace(face->rightEarPos));
  return working.image;
}

// The working photo framed around markers the user gave on the full photo, as the
// markers screen re-crops a photo in which no face was found.
Image workingPhotoFromMarkers(const PhotoFile& photo, const FaceMarkers& markers) {
  const PhotoRoad::Recropped recropped = PhotoRoad::recroppedAroundEyes(photo, markers);
  if (!recropped.ok()) return Image();
  PhotoRoad::takeRecropped(recropped, {QStringLiteral("eyes"), QStringLiteral("mouth"), QStringLiteral("chin"),
                                       QStringLiteral("ears"), QStringLiteral("eyebrows")});
  return recropped.image;
}

// The working photo, or why there is none and the exit code that says so.
struct WorkingPhoto {
  Image image;
  QString error;
  int exitCode = kOk;
  std::optional<std::pair<PointF, PointF>> outlineEars = std::nullopt;  // found by the detector
};

// Reads the photo and makes the working photo: around the markers given (checked
// against the photo first) or around the face found.
WorkingPhoto makeWorkingPhoto(const QString& photoPath, const std::optional<FaceMarkers>& markers,
                              const std::vector<PointF>& givenMarkers) {
  std::optional<PhotoFile> full;
  PickedPhoto picked;
  if (markers) {
    PhotoFile::OpenResult opened = PhotoFile::open(photoPath);
    if (!opened.ok()) return {Image(), opened.error, kBadPhoto};
    full = std::move(*opened.file);
    const QString problem = markersProblem(givenMarkers, *markers, full->shownSize());
    if (!problem.isEmpty()) return {Image(), problem, kUsage};
  } else {
    const PickedPhoto::Opened opened = PickedPhoto::open(photoPath);
    if (!opened.ok()) return {Image(), opened.error, kBadPhoto};
    picked = opened.photo;
  }

  Image working;
  QStringList logged;
  std::optional<std::pair<PointF, PointF>> outlineEars;
  {
    LogCapture engineLog;
    working = markers ? workingPhotoFromMarkers(*full, *markers) : workingPhotoFromDetection(picked, &outlineEars);
    logged = engineLog.lines();
  }
  // The crop logs why the part of the photo it needs cannot be decoded: that reason
  // is the program's one line. Whatever else was logged is passed on.
  const QString cropPrefix = QStringLiteral("FaceDetector: ");
  QString cropFailure;
  for (const QString& line : logged) {
    if (working.isNull() && line.startsWith(cropPrefix)) {
      cropFailure = line.mid(cropPrefix.size());
    } else {
      Log::write(line);
    }
  }
  if (!cropFailure.isEmpty()) return {Image(), cropFailure, kBadPhoto};
  if (working.isNull()) {
    return {Image(),
            markers ? QStringLiteral("cannot decode %1").arg(photoPath)
                    : QStringLiteral("no face found in %1; give the markers with --markers").arg(photoPath),
            kBadPhoto};
  }
  return {working, QString(), kOk, outlineEars};
}
}  // namespace

int main(int argc, char** argv) {
  // Pictures only, no window and no text: a core application needs no display, and
  // it spares the font set-up that a GUI application's teardown runs (a third of a
  // second here).
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tarvek-render"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Finds the face in a portrait and writes the effect's result as PNG."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("PHOTO"), QStringLiteral("JPEG or PNG portrait (default: the bundled sample)."),
                               QStringLiteral("[PHOTO]"));
  parser.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Result PNG (default: NAME-tarvek.png here)."),
                    QStringLiteral("OUT")});
  parser.addOption({QStringLiteral("original"), QStringLiteral("Also write the working photo before the effect."),
                    QStringLiteral("OUT")});
  parser.addOption({QStringLiteral("filter"), QStringLiteral("Filter id (default: the main effect)."), QStringLiteral("N")});
  parser.addOption({QStringLiteral("effect"),
                    QStringLiteral("Run one effect alone, by class name: %1.").arg(EffectRegistry::names().join(", ")),
                    QStringLiteral("NAME")});
  parser.addOption({QStringLiteral("device"), QStringLiteral("Device profile: %1.").arg(DeviceProfile::names().join(", ")),
                    QStringLiteral("PROFILE")});
  parser.addOption({QStringLiteral("markers"),
                    QStringLiteral("Eyes, mouth and optionally chin in photo pixels, skipping face detection."),
                    QStringLiteral("LX,LY,RX,RY,MX,MY[,CX,CY]")});
  parser.addOption({QStringLiteral("ears"),
                    QStringLiteral("Left and right ear in photo pixels, with --markers (default for filter 5: "
                                   "where the markers screen puts them)."),
                    QStringLiteral("LX,LY,RX,RY")});
  parser.addOption({QStringLiteral("eyebrows"),
                    QStringLiteral("Left and right eyebrow in photo pixels, with --markers (default for filter 5: "
                                   "where the markers screen puts them)."),
                    QStringLiteral("LX,LY,RX,RY")});
  if (!parser.parse(QCoreApplication::arguments())) {
    fail(parser.errorText());
    return kUsage;
  }
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(kOk);
  if (parser.positionalArguments().size() > 1) {
    fail(QStringLiteral("one photo at a time"));
    return kUsage;
  }
  const QString deviceError = DeviceProfile::applyCommandLine(QCoreApplication::arguments());
  if (!deviceError.isEmpty()) {
    fail(deviceError);
    return kUsage;
  }
  std::optional<int> filter;
  if (parser.isSet(QStringLiteral("filter"))) {
    bool ok = false;
    filter = parser.value(QStringLiteral("filter")).toInt(&ok);
    if (!ok) {
      fail(QStringLiteral("--filter needs a whole number"));
      return kUsage;
    }
  }
  std::optional<QString> effect;
  if (parser.isSet(QStringLiteral("effect"))) {
    effect = parser.value(QStringLiteral("effect"));
    if (!EffectRegistry::names().contains(*effect)) {
      fail(QStringLiteral("--effect needs one of %1").arg(EffectRegistry::names().join(", ")));
      return kUsage;
    }
    if (filter) {
      fail(QStringLiteral("--effect runs an effect alone: give it without --filter"));
      return kUsage;
    }
  }
  std::optional<FaceMarkers> markers;
  std::vector<PointF> givenMarkers;  // checked against the photo once it is read
  if (parser.isSet(QStringLiteral("markers"))) {
    markers = parseMarkers(parser.value(QStringLiteral("markers")));
    if (!markers) {
      fail(QStringLiteral("--markers needs LX,LY,RX,RY,MX,MY or LX,LY,RX,RY,MX,MY,CX,CY"));
      return kUsage;
    }
    givenMarkers = {markers->eyeL, markers->eyeR, markers->mouth};
    if (parser.value(QStringLiteral("markers")).count(QLatin1Char(',')) == 7) givenMarkers.push_back(markers->chin);
  }
  for (const char* name : {"ears", "eyebrows"}) {
    const QString option = QString::fromLatin1(name);
    if (!parser.isSet(option)) continue;
    const std::optional<std::pair<PointF, PointF>> pair = parsePair(parser.value(option));
    if (!pair) {
      fail(QStringLiteral("--%1 needs LX,LY,RX,RY").arg(option));
      return kUsage;
    }
    // Only given markers share the frame of the full photo that these are given in.
    if (!markers) {
      fail(QStringLiteral("--%1 goes with --markers").arg(option));
      return kUsage;
    }
    givenMarkers.push_back(pair->first);
    givenMarkers.push_back(pair->second);
    if (option == QLatin1String("ears")) {
      markers->earL = pair->first;
      markers->earR = pair->second;
    } else {
      markers->eyebrowL = pair->first;
      markers->eyebrowR = pair->second;
    }
  }

  // The face models and the GL context each take a while to get ready: start both
  // now, while the photo loads and the face is found. The context goes back to the
  // pool, where the effect picks it up.
  if (!markers) DlibFaceFinder::shared()->startLoading();
  // A first run writes the model cache after the models are in use: it is finished
  // before the process ends, whichever way it ends.
  struct FinishModelCache {
    ~FinishModelCache() { DlibFaceFinder::shared()->waitUntilIdle(); }
  } finishModelCache;
  // The renderer's first draw, when it compiles its drawing code, is done meanwhile too.
  std::future<void> contextReady = std::async(std::launch::async, [] { KelvoTransformation::prepareRenderer(); });

  const QString photoPath = parser.positionalArguments().value(
      0, ResourceLoader::pathForResource(QStringLiteral("astronaut"), QStringLiteral("png")));
  const QString outPath = parser.isSet(QStringLiteral("output"))
                              ? parser.value(QStringLiteral("output"))
                              : QDir::current().filePath(QFileInfo(photoPath).completeBaseName() + QStringLiteral("-tarvek.png"));

  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.reset();
  choices.setFilterId(filter.value_or(0));

  WorkingPhoto made;
  QStringList jpegComplaints;
  {
    // libpng prints its complaints about a broken picture itself and Qt logs the JPEG
    // decoder's: both are held back while the photo is read. The program's own line
    // says what went wrong, or that the picture holds damaged data.
    StandardErrorCapture decoderOutput;
    ImageDecoderMessages decoderMessages;
    made = makeWorkingPhoto(photoPath, markers, givenMarkers);
    jpegComplaints = decoderMessages.jpegMessages();
    passOnOthersLines(decoderOutput.finish());
  }
  if (made.image.isNull()) {
    fail(made.error);
    return made.exitCode;
  }
  // libjpeg decodes what it can of damaged data: the result is made, and said to be
  // made from a damaged picture.
  if (!jpegComplaints.isEmpty()) {
    say(QStringLiteral("warning: %1 holds damaged picture data, parts of it may show flaws (%2)")
            .arg(photoPath, jpegComplaints.front()));
  }
  const Image& working = made.image;
  // The result screen's settings for the filters that need more than the four markers.
  if (filter == 5) placeEarsAndEyebrows(made.outlineEars);
  if (filter == 9) choices.setEffectVersion(QStringLiteral("mustache1"));
  QString line = QStringLiteral("markers: left eye %1, right eye %2, mouth %3, chin %4")
                     .arg(pointText(choices.eyeLPos()), pointText(choices.eyeRPos()), pointText(choices.mouthPos()),
                          pointText(choices.chinPos()));
  if (!choices.earLPos().isZero() || !choices.earRPos().isZero())
    line += QStringLiteral(", ears %1 %2").arg(pointText(choices.earLPos()), pointText(choices.earRPos()));
  if (!choices.eyebrowLPos().isZero() || !choices.eyebrowRPos().isZero())
    line += QStringLiteral(", eyebrows %1 %2").arg(pointText(choices.eyebrowLPos()), pointText(choices.eyebrowRPos()));
  say(line);

  if (parser.isSet(QStringLiteral("original")) && !writePng(working.bitmap(), parser.value(QStringLiteral("original"))))
    return kFailed;

  contextReady.wait();
  Step running(QStringLiteral("running the effect"));
  const EffectRunner::Result result =
      effect ? EffectRunner::runEffect(*effect, working, choices.snapshot())
             : EffectRunner::run(working, choices.snapshot(), filter.value_or(EffectRunner::kNoOption));
  if (!result.ok()) {
    running.done(QStringLiteral("failed"));
    fail(QStringLiteral("the effect failed: %1").arg(result.error));
    return kFailed;
  }
  running.done();
  // The picture is made, without part of what was asked: said in the application's
  // words, after the progress line.
  if (!result.notice.isEmpty()) fail(LocalizedTexts::text(result.notice + QStringLiteral(" text")));
  return writePng(result.image.bitmap(), outPath) ? kOk : kFailed;
}
