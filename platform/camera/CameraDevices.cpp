#include "platform/camera/CameraDevices.h"

#include <QFileInfo>
#include <QStringList>
#include <mutex>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/mem.h>
}

#include "platform/Log.h"

namespace {
QString escapedFor(const QString& text, const char* special) {
  char* escaped = nullptr;
  if (av_escape(&escaped, text.toUtf8().constData(), special, AV_ESCAPE_MODE_BACKSLASH, 0) < 0) return QString();
  const QString result = QString::fromUtf8(escaped);
  av_free(escaped);
  return result;
}

std::mutex& listMutex() {
  static std::mutex m;
  return m;
}
std::optional<QList<CameraSource>>& testList() {
  static std::optional<QList<CameraSource>> list;
  return list;
}

QList<CameraSource> videoForLinuxDevices() {
  QList<CameraSource> found;
  static std::once_flag registered;
  std::call_once(registered, [] { avdevice_register_all(); });
  const AVInputFormat* v4l2 = av_find_input_format("video4linux2");
  if (!v4l2) return found;
  AVDeviceInfoList* devices = nullptr;
  if (avdevice_list_input_sources(v4l2, nullptr, nullptr, &devices) < 0 || !devices) {
    avdevice_free_list_devices(&devices);
    return found;
  }
  for (int i = 0; i < devices->nb_devices; ++i) {
    const AVDeviceInfo* info = devices->devices[i];
    if (!info || !info->device_name) continue;
    CameraSource source;
    source.format = QStringLiteral("video4linux2");
    source.url = QString::fromUtf8(info->device_name);
    source.name = info->device_description ? QString::fromUtf8(info->device_description) : source.url;
    source.device = found.isEmpty() ? CameraSource::kFront : CameraSource::kRear;
    found.append(source);
    if (found.size() == 2) break;
  }
  avdevice_free_list_devices(&devices);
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
