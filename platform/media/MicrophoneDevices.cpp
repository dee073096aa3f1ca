#include "platform/media/MicrophoneDevices.h"

#include <mutex>

#include "platform/Log.h"

namespace {
std::mutex& listMutex() {
  static std::mutex m;
  return m;
}
std::optional<QList<MicrophoneSource>>& testList() {
  static std::optional<QList<MicrophoneSource>> list;
  return list;
}
}  // namespace

QList<MicrophoneSource> MicrophoneDevices::candidates() {
  {
    std::lock_guard<std::mutex> lock(listMutex());
    if (testList()) return *testList();
  }
  const QString standInText = qEnvironmentVariable("TARVEK_MICROPHONE");
  if (standInText == QLatin1String("none")) return {};
  if (!standInText.isEmpty()) {
    if (auto standIn = parseStandIn(standInText)) return {*standIn};
    Log::writef("MicrophoneDevices: TARVEK_MICROPHONE \"%s\" is not format:source", qPrintable(standInText));
  }
  return {MicrophoneSource{QStringLiteral("pulse"), QStringLiteral("default"), QStringLiteral("PulseAudio default")},
          MicrophoneSource{QStringLiteral("alsa"), QStringLiteral("default"), QStringLiteral("ALSA default")}};
}

std::optional<MicrophoneSource> MicrophoneDevices::parseStandIn(const QString& standIn) {
  const qsizetype colon = standIn.indexOf(QLatin1Char(':'));
  if (colon <= 0 || colon == standIn.size() - 1) return std::nullopt;
  return MicrophoneSource{standIn.left(colon), standIn.mid(colon + 1), standIn};
}

void MicrophoneDevices::setListForTesting(std::optional<QList<MicrophoneSource>> sources) {
  std::lock_guard<std::mutex> lock(listMutex());
  testList() = std::move(sources);
}
