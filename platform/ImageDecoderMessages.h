// Catches what Qt's image decoders log while it lives, from any thread (libjpeg's
// complaints about damaged data, libpng's warnings), instead of letting it reach
// standard error: for a command-line program that reports on a picture in its own
// words. Every other log message passes on as before. One at a time.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class ImageDecoderMessages {
 public:
  ImageDecoderMessages();
  ~ImageDecoderMessages();
  ImageDecoderMessages(const ImageDecoderMessages&) = delete;
  ImageDecoderMessages& operator=(const ImageDecoderMessages&) = delete;

  // What the JPEG decoder said, first to last ("Corrupt JPEG data: ...").
  QStringList jpegMessages() const;

 private:
  static void route(QtMsgType type, const QMessageLogContext& context, const QString& message);

  QtMessageHandler previous_ = nullptr;
};
