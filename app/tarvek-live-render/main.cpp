// tarvek-live-render: the live mode without a camera or a screen. Reads a video file
// as the camera's pictures, finds the face in each frame as the live screen tracks
// it, draws every frame through the fitted morph mesh with the live renderer and
// writes some of the drawn frames as PNG. A face that leaves the picture is let go as
// the live screen lets it go: after half a second unseen.
//
// The video is taken as a phone camera delivers its frames: landscape, the upright
// scene turned a quarter turn anticlockwise (ffmpeg's transpose=2 makes such a video
// from an upright one). The drawn frames are upright, at the live view's pixel size.
//
// Exit codes: 0 written; 1 the video cannot be used (unreadable, no frame, no face);
// 2 bad command line; 3 drawing or writing failed.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTransform>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "core/LiveVideo/LiveFaceDetector.h"
#include "core/LiveVideo/LiveFaceGeometry.h"
#include "core/LiveVideo/LiveTrackingStateMachine.h"
#include "core/LiveVideo/OpenGLController.h"
#include "core/engine/ChoicesManager.h"
#include "platform/DeviceProfile.h"
#include "platform/DlibFaceFinder.h"
#include "platform/camera/CameraCapture.h"
#include "platform/camera/VideoSampleBuffer.h"

namespace {
enum Exit { kOk = 0, kBadVideo = 1, kUsage = 2, kFailed = 3 };

void say(const QString& line) {
  std::printf("%s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
}

void fail(const QString& line) {
  std::fprintf(stderr, "tarvek-live-render: %s\n", line.toLocal8Bit().constData());
}

// FFmpeg's demuxer for a file name's extension.
QString demuxerFor(const QString& path) {
  const QString extension = QFileInfo(path).suffix().toLower();
  if (extension == QLatin1String("mp4") || extension == QLatin1String("mov") || extension == QLatin1String("m4v"))
    return QStringLiteral("mov");
  if (extension == QLatin1String("mkv") || extension == QLatin1String("webm")) return QStringLiteral("matroska");
  if (extension == QLatin1String("y4m")) return QStringLiteral("yuv4mpegpipe");
  return extension;
}

struct TrackedFace {
  PointF eyeL, eyeR, mouth;  // view pixels, origin top left, unmirrored
};

// The face nearest the frame's centre, in the live view's pixels, found, picked and
// mapped as the live screen finds, picks and maps its detections: one quick pass at
// the frame's own size (not a photo's search at larger scales, which costs a frame
// without a face twenty times as much). The upright frame is the buffer turned a
// quarter turn clockwise (orientation 6), which the view shows scaled to fill it and
// centred.
std::optional<TrackedFace> findFace(const QImage& upright, SizeF viewPoints, float contentScale) {
  const auto features = DlibFaceFinder::shared()->featuresInLiveImage(upright);
  if (!features) return std::nullopt;
  const int w = upright.width(), h = upright.height();
  const std::optional<FaceFeature> best = LiveFaceGeometry::mostCenteredFeature(*features, RectF(0, 0, w, h));
  if (!best) return std::nullopt;
  // Detector points are y-up in the upright frame, whose width is the buffer's height.
  const SizeF buffer(static_cast<float>(h), static_cast<float>(w));
  const auto toView = [&](PointF p) {
    const PointF inBuffer = LiveFaceDetector::bufferPointFromUpright(p, h, w, 6);
    return LiveFaceGeometry::viewPointForBufferPoint(inBuffer, buffer, viewPoints) * contentScale;
  };
  return TrackedFace{toView(*best->leftEyePosition), toView(*best->rightEyePosition), toView(*best->mouthPosition)};
}

QString pointText(PointF p) { return QStringLiteral("(%1, %2)").arg(double(p.x), 0, 'f', 1).arg(double(p.y), 0, 'f', 1); }

bool writePng(const QImage& image, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
    fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return false;
  }
  say(QStringLiteral("wrote %1").arg(QFileInfo(path).absoluteFilePath()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // No window is ever shown: the offscreen platform needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tarvek-live-render"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Draws the frames of a video through the live face deformation and writes some as PNG."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("Landscape video standing in for the camera."));
  parser.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Folder for the PNGs (default: here)."),
                    QStringLiteral("DIR")});
  parser.addOption({QStringLiteral("every"), QStringLiteral("Write every Nth frame (default 5)."), QStringLiteral("N")});
  parser.addOption({QStringLiteral("frames"), QStringLiteral("Stop after N frames (default: all)."), QStringLiteral("N")});
  parser.addOption({QStringLiteral("front"), QStringLiteral("Draw as the front camera (mirrored).")});
  parser.addOption({QStringLiteral("plain"), QStringLiteral("Also write each chosen frame without deformation.")});
  parser.addOption({QStringLiteral("scale"),
                    QStringLiteral("Pixels per point of the live view (default: 1 on phones, 0.5 on tablets)."),
                    QStringLiteral("S")});
  parser.addOption({QStringLiteral("device"), QStringLiteral("Device profile: %1.").arg(DeviceProfile::names().join(", ")),
                    QStringLiteral("PROFILE")});
  if (!parser.parse(QCoreApplication::arguments())) {
    fail(parser.errorText());
    return kUsage;
  }
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(kOk);
  if (parser.positionalArguments().size() != 1) {
    fail(QStringLiteral("give one video"));
    return kUsage;
  }
  const QString deviceError = DeviceProfile::applyCommandLine(QCoreApplication::arguments());
  if (!deviceError.isEmpty()) {
    fail(deviceError);
    return kUsage;
  }
  const auto positive = [&](const char* name, int fallback) -> std::optional<int> {
    if (!parser.isSet(QString::fromLatin1(name))) return fallback;
    bool ok = false;
    const int value = parser.value(QString::fromLatin1(name)).toInt(&ok);
    if (!ok || value < 1) return std::nullopt;
    return value;
  };
  const std::optional<int> every = positive("every", 5);
  const std::optional<int> maxFrames = positive("frames", INT32_MAX);
  if (!every || !maxFrames) {
    fail(QStringLiteral("--every and --frames need a whole number above 0"));
    return kUsage;
  }
  const DeviceProfile profile = DeviceProfile::current();
  // The capture controller renders at one pixel a point on phones, half on tablets.
  float contentScale = profile.isTablet() ? 0.5f : 1.0f;
  if (parser.isSet(QStringLiteral("scale"))) {
    bool ok = false;
    contentScale = parser.value(QStringLiteral("scale")).toFloat(&ok);
    if (!ok || !(contentScale > 0.0f) || contentScale > 4.0f) {
      fail(QStringLiteral("--scale needs a number above 0 and at most 4"));
      return kUsage;
    }
  }
  const QString outDir = parser.value(QStringLiteral("output")).isEmpty() ? QDir::currentPath()
                                                                          : parser.value(QStringLiteral("output"));
  if (!QDir().mkpath(outDir)) {
    fail(QStringLiteral("cannot create %1").arg(outDir));
    return kFailed;
  }
  DlibFaceFinder::shared()->startLoading();
  struct FinishModelCache {
    ~FinishModelCache() { DlibFaceFinder::shared()->waitUntilIdle(); }
  } finishModelCache;

  const QString videoPath = parser.positionalArguments().first();
  CameraSource source;
  source.format = demuxerFor(videoPath);
  source.url = videoPath;
  source.name = QFileInfo(videoPath).fileName();
  CameraCapture capture;
  QString error;
  if (!QFileInfo(videoPath).isFile() || !capture.open(source, &error)) {
    fail(error.isEmpty() ? QStringLiteral("%1 is not a readable video").arg(videoPath) : error);
    return kBadVideo;
  }

  OpenGLController renderer;
  renderer.setup();
  renderer.setFrontCamera(parser.isSet(QStringLiteral("front")));
  renderer.view()->setContentScaleFactor(contentScale);
  const SizeF viewPoints = renderer.view()->frame().size;
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.reset();

  // Frames are timed as the capture delivers them, 15 a second.
  constexpr std::int64_t kFrameUs = 1000000 / 15;
  int frames = 0, written = 0, faces = 0;
  // The face followed, and the frame it was last seen in. As on the live screen, a
  // face unseen for longer than the lost delay is gone: the picture is drawn
  // undeformed again until a face comes back.
  std::optional<TrackedFace> face;
  int lastSeen = -1;
  if (!DlibFaceFinder::shared()->waitUntilLoaded()) fail(QStringLiteral("the face model cannot be read"));
  while (frames < *maxFrames) {
    const QImage picture = capture.readFrame(&error);
    if (picture.isNull()) break;
    const VideoSampleBuffer buffer = VideoSampleBuffer::fromImage(picture, frames * kFrameUs);
    if (buffer.isNull()) {
      fail(QStringLiteral("frame %1 has an unusable size (%2 x %3)").arg(frames).arg(picture.width()).arg(picture.height()));
      return kBadVideo;
    }
    // The first frame of a size builds the mesh, which resets the session's face.
    if (frames == 0) renderer.displayVideo(buffer);
    const std::optional<TrackedFace> found = findFace(picture.transformed(QTransform().rotate(90)), viewPoints, contentScale);
    if (found) {
      face = found;
      lastSeen = frames;
      ++faces;
    } else if (face && (frames - lastSeen) * kFrameUs > LiveTrackingStateMachine::kLostDelay * 1e6) {
      face.reset();
      renderer.resetFacePosition();
      say(QStringLiteral("frame %1: the face is lost").arg(frames));
    }
    const bool chosen = frames % *every == 0;
    if (chosen && parser.isSet(QStringLiteral("plain"))) {
      renderer.resetFacePosition();
      renderer.displayVideo(buffer);
      if (!writePng(renderer.snapshot(), QDir(outDir).filePath(QStringLiteral("live-%1-plain.png").arg(frames, 3, 10, QLatin1Char('0')))))
        return kFailed;
    }
    if (face) {
      choices.setEyeLPos(face->eyeL);
      choices.setEyeRPos(face->eyeR);
      choices.setMouthPos(face->mouth);
    }
    renderer.displayVideo(buffer);
    if (renderer.snapshot().isNull()) {
      fail(QStringLiteral("frame %1 could not be drawn").arg(frames));
      return kFailed;
    }
    if (chosen) {
      if (found) {
        say(QStringLiteral("frame %1: left eye %2, right eye %3, mouth %4")
                .arg(frames)
                .arg(pointText(face->eyeL), pointText(face->eyeR), pointText(face->mouth)));
      } else {
        say(face ? QStringLiteral("frame %1: no face seen, deformed where it was last seen in frame %2").arg(frames).arg(lastSeen)
                 : QStringLiteral("frame %1: no face").arg(frames));
      }
      if (!writePng(renderer.snapshot(), QDir(outDir).filePath(QStringLiteral("live-%1.png").arg(frames, 3, 10, QLatin1Char('0')))))
        return kFailed;
      ++written;
    }
    ++frames;
  }
  if (frames == 0) {
    fail(error.isEmpty() ? QStringLiteral("%1 has no frame").arg(videoPath) : error);
    return kBadVideo;
  }
  say(QStringLiteral("%1 frames drawn, a face in %2, %3 written").arg(frames).arg(faces).arg(written));
  if (faces == 0) {
    fail(QStringLiteral("no face found in %1").arg(videoPath));
    return kBadVideo;
  }
  return kOk;
}
