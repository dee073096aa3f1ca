#include "platform/StoppableBuffer.h"

#include <algorithm>
#include <cstring>

StoppableBuffer::StoppableBuffer(QByteArray data, std::function<bool()> stopped)
    : data_(std::move(data)), stopped_(std::move(stopped)) {
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool StoppableBuffer::seek(qint64 pos) {
  if (pos < 0 || pos > data_.size() || !QIODevice::seek(pos)) return false;
  at_ = pos;
  return true;
}

qint64 StoppableBuffer::readData(char* data, qint64 maxSize) {
  if (wasStopped_ || (stopped_ && stopped_())) {
    wasStopped_ = true;
    return -1;
  }
  const qint64 n = std::min(maxSize, data_.size() - at_);
  if (n <= 0) return 0;
  std::memcpy(data, data_.constData() + at_, static_cast<size_t>(n));
  at_ += n;
  return n;
}
