// A read-only device over bytes in memory that reads as failed once its stop check
// answers true: a decoder reading from it gives up at its next read instead of
// working on through a picture nobody wants any more. Unlike a QBuffer, which Qt's
// JPEG reader hands to libjpeg whole, it is read a few kilobytes at a time (or at
// most the bytes it is told), so the check is asked all along the decoding. Asks the
// check on the reading thread.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <functional>

class StoppableBuffer : public QIODevice {
 public:
  // Opened for reading; an empty check never stops. A read gives at most
  // `largestRead` bytes (0: as many as asked); only for readers that ask again for
  // the rest (Qt's PNG reader does not).
  StoppableBuffer(QByteArray data, std::function<bool()> stopped, qint64 largestRead = 0);

  bool isSequential() const override { return false; }
  qint64 size() const override { return data_.size(); }
  bool seek(qint64 pos) override;
  // The check answered true at a read.
  bool wasStopped() const { return wasStopped_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray data_;
  std::function<bool()> stopped_;
  qint64 largestRead_ = 0;
  qint64 at_ = 0;
  bool wasStopped_ = false;
};
