#include "platform/camera/CameraDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/Log.h"

namespace {
// Backslash-escapes what FFmpeg's option and graph parsers take as their own: the
// `special` characters, quotes and backslashes, and white space at either end.
QString escapedFor(const QString& text, const char* special) {
  QString escaped;
  escaped.reserve(text.size() * 2);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const bool atEnd = i == 0 || i == text.size() - 1;
    const bool space = c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
    const bool own = c.unicode() < 128 && c.unicode() != 0 && std::strchr(special, char(c.unicode()));
    if (own || c == QLatin1Char('\'') || c == QLatin1Char('\\') || (space && atEnd)) escaped += QLatin1Char('\\');
    escaped += c;
  }
  return escaped;
}

std::mutex& listMutex() {
  static std::mutex m;
  return m;
}
std::optional<QList<CameraSource>>& testList() {
  static std::optional<QList<CameraSource>> list;
  return list;
}

// The device's name for people, when it is a V4L2 device that captures pictures.
std::optional<QString> captureDeviceName(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  v4l2_capability capability{};
  const bool queried = ::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0;
  ::close(fd);
  if (!queried) return std::nullopt;
  // A camera's other nodes (metadata, output) answer too; only one that captures is a camera.
  const quint32 caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
  if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))) return std::nullopt;
  const auto* card = reinterpret_cast<const char*>(capability.card);
  return QString::fromUtf8(card, qsizetype(strnlen(card, sizeof capability.card)));
}

// Asked of the kernel directly rather than through FFmpeg, so that the home screen
// learns whether there is a camera without loading FFmpeg's libraries.
QList<CameraSource> videoForLinuxDevices() {
  QList<CameraSource> found;
  QStringList nodes = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
  // video2 before video10.
  std::sort(nodes.begin(), nodes.end(), [](const QString& a, const QString& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  for (const QString& node : nodes) {
    CameraSource source;
    source.format = QStringLiteral("video4linux2");
    source.url = QStringLiteral("/dev/") + node;
    const std::optional<QString> name = captureDeviceName(source.url);
    if (!name) continue;
    source.name = name->isEmpty() ? source.url : *name;
    source.device = found.isEmpty() ? CameraSource::kFront : CameraSource::kRear;
    found.append(source);
    if (found.size() == 2) break;
  }
  return found;
}
}  // namespace

QList<CameraSource> CameraDevices::list() {
  {
    std::lock_guard<std::mutex> lock(listMutex());
    if (testList()) return *testList();
  }
  QList<CameraSource> sources = videoForLinuxDevices();
  const QString standInText = qEnvironmentVariable("TARVEK_CAMERA");
  if (!standInText.isEmpty()) {
    const int device = sources.isEmpty() ? CameraSource::kFront : CameraSource::kRear;
    if (auto standIn = parseStandIn(standInText, device)) {
      if (sources.size() < 2) sources.append(*standIn);
    } else {
      Log::writef("CameraDevices: TARVEK_CAMERA \"%s\" is not format:source", qPrintable(standInText));
    }
  }
  return sources;
}

std::optional<CameraSource> CameraDevices::sourceForDevice(int device) {
  for (const CameraSource& source : list())
    if (source.device == device) return source;
  return std::nullopt;
}

std::optional<CameraSource> CameraDevices::parseStandIn(const QString& standIn, int device) {
  const qsizetype colon = standIn.indexOf(QLatin1Char(':'));
  if (colon <= 0 || colon == standIn.size() - 1) return std::nullopt;
  if (standIn.left(colon) == QLatin1String("file")) return fileStandIn(standIn.mid(colon + 1), device);
  CameraSource source;
  source.format = standIn.left(colon);
  source.url = standIn.mid(colon + 1);
  source.name = standIn;
  source.device = device;
  return source;
}

CameraSource CameraDevices::fileStandIn(const QString& path, int device, QSize size, int rate,
                                        std::optional<QRectF> region) {
  // Once for the option value inside the filter, once for the graph around it.
  const QString inFilter = escapedFor(path, ":");
  const QString inGraph = escapedFor(inFilter, "[],;");
  const QString suffix = QFileInfo(path).suffix().toLower();
  static const QStringList stills = {"png", "jpg", "jpeg", "bmp", "webp", "tif", "tiff", "ppm", "pgm"};
  // A still is one frame repeated; a video loops with its times made continuous.
  const QString frames = stills.contains(suffix)
                             ? QStringLiteral("movie=%1,loop=loop=-1:size=1,setpts=N/(%2*TB)").arg(inGraph).arg(rate)
                             : QStringLiteral("movie=%1:loop=0,setpts=N/(FRAME_RATE*TB),fps=%2").arg(inGraph).arg(rate);
  const QString framing =
      region ? QStringLiteral("crop=iw*%1:ih*%2:iw*%3:ih*%4,scale=%5:%6")
                   .arg(region->width())
                   .arg(region->height())
                   .arg(region->x())
                   .arg(region->y())
                   .arg(size.width())
                   .arg(size.height())
             : QStringLiteral("scale=%1:%2:force_original_aspect_ratio=increase,crop=%1:%2")
                   .arg(size.width())
                   .arg(size.height());
  CameraSource source;
  source.format = QStringLiteral("lavfi");
  source.url = QStringLiteral("%1,%2,realtime").arg(frames, framing);
  source.name = path;
  source.device = device;
  return source;
}

void CameraDevices::setListForTesting(std::optional<QList<CameraSource>> sources) {
  std::lock_guard<std::mutex> lock(listMutex());
  testList() = std::move(sources);
}
