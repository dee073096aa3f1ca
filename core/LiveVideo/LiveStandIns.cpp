#include "core/LiveVideo/LiveStandIns.h"

#include "platform/ResourceLoader.h"
#include "platform/camera/CameraDevices.h"
#include "platform/media/MicrophoneDevices.h"

namespace {
// The option's value: "--name value" or "--name=value"; nullopt when absent, an empty
// string when the value is missing.
std::optional<QString> optionValue(const QStringList& arguments, const QString& name) {
  for (int i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == name) return i + 1 < arguments.size() ? arguments[i + 1] : QString();
    if (arguments[i].startsWith(name + QLatin1Char('='))) return arguments[i].mid(name.size() + 1);
  }
  return std::nullopt;
}
}  // namespace

CameraSource LiveStandIns::portraitCamera(int device) {
  const QString sample = ResourceLoader::pathForResource(QStringLiteral("astronaut"), QStringLiteral("png"));
  CameraSource camera = CameraDevices::fileStandIn(sample, device, QSize(640, 480), 15, portraitFraming());
  camera.name = QStringLiteral("portrait");
  return camera;
}

MicrophoneSource LiveStandIns::sineMicrophone() {
  return MicrophoneSource{QStringLiteral("lavfi"), QStringLiteral("sine=frequency=440:sample_rate=44100,arealtime"),
                          QStringLiteral("sine")};
}

QString LiveStandIns::applyCommandLine(const QStringList& arguments) {
  if (const auto camera = optionValue(arguments, QStringLiteral("--camera"))) {
    QString standIn = *camera;
    if (standIn == QLatin1String("portrait")) standIn = QStringLiteral("lavfi:") + portraitCamera().url;
    if (!CameraDevices::parseStandIn(standIn, CameraSource::kFront))
      return QStringLiteral("--camera needs portrait, file:PATH, lavfi:GRAPH or video4linux2:DEVICE");
    qputenv("TARVEK_CAMERA", standIn.toUtf8());
  }
  if (const auto microphone = optionValue(arguments, QStringLiteral("--microphone"))) {
    QString standIn = *microphone;
    if (standIn == QLatin1String("sine")) standIn = QStringLiteral("lavfi:") + sineMicrophone().url;
    if (standIn != QLatin1String("none") && !MicrophoneDevices::parseStandIn(standIn))
      return QStringLiteral("--microphone needs sine, none, lavfi:GRAPH, pulse:SOURCE or alsa:DEVICE");
    qputenv("TARVEK_MICROPHONE", standIn.toUtf8());
  }
  return QString();
}
