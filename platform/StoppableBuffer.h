// A read-only device over bytes in memory that reads as failed once its stop check
// answers true: a decoder reading from it gives up at its next read instead of
// working on through a picture nobody wants any more. Qt's PNG reader asks for the
// file piece by piece as libpng needs it, so the check is asked all along the
// decoding. Asks the check on the reading thread.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <functional>

class StoppableBuffer : public QIODevice {
 public:
  // Opened for reading; an empty check never stops.
  StoppableBuffer(QByteArray data, std::function<bool()> stopped);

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
  qint64 at_ = 0;
  bool wasStopped_ = false;
};
