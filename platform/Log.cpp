#include "platform/Log.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
Log::Sink& sinkSlot() {
  static Log::Sink sink;
  return sink;
}
}  // namespace

void Log::write(const QString& line) {
  Sink sink;
  {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink = sinkSlot();
  }
  if (sink) {
    sink(line);
  } else {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
  }
}

void Log::writef(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write(QString::vasprintf(format, args));
  va_end(args);
}

Log::Sink Log::setSink(Sink sink) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  Sink previous = std::move(sinkSlot());
  sinkSlot() = std::move(sink);
  return previous;
}

LogCapture::LogCapture() {
  previous_ = Log::setSink([lines = lines_](const QString& line) {
    std::lock_guard<std::mutex> lock(lines->mutex);
    lines->lines.append(line);
  });
}

LogCapture::~LogCapture() { Log::setSink(std::move(previous_)); }

QStringList LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(lines_->mutex);
  return lines_->lines;
}

bool LogCapture::contains(const QString& fragment) const {
  std::lock_guard<std::mutex> lock(lines_->mutex);
  for (const auto& l : lines_->lines)
    if (l.contains(fragment)) return true;
  return false;
}
