#include "platform/ImageDecoderMessages.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr char kImageIoCategory[] = "qt.gui.imageio";
constexpr char kJpegCategory[] = "qt.gui.imageio.jpeg";

std::mutex gMutex;
ImageDecoderMessages* gActive = nullptr;
QStringList gJpegMessages;
QtMessageHandler gPrevious = nullptr;

}  // namespace

ImageDecoderMessages::ImageDecoderMessages() {
  std::lock_guard<std::mutex> lock(gMutex);
  gActive = this;
  gJpegMessages.clear();
  previous_ = qInstallMessageHandler(route);
  gPrevious = previous_;
}

ImageDecoderMessages::~ImageDecoderMessages() {
  std::lock_guard<std::mutex> lock(gMutex);
  qInstallMessageHandler(previous_);
  gActive = nullptr;
  gPrevious = nullptr;
}

QStringList ImageDecoderMessages::jpegMessages() const {
  std::lock_guard<std::mutex> lock(gMutex);
  return gJpegMessages;
}

void ImageDecoderMessages::route(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  QtMessageHandler previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    const char* category = context.category ? context.category : "";
    if (gActive && std::strncmp(category, kImageIoCategory, sizeof kImageIoCategory - 1) == 0) {
      if (std::strcmp(category, kJpegCategory) == 0) gJpegMessages.append(message);
      return;
    }
    previous = gPrevious;
  }
  if (previous) {
    previous(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}
