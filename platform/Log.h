// The application's log. Lines go to standard error unless a sink is installed;
// tests install one (LogCapture) to read the fixed log texts.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class Log {
 public:
  static void write(const QString& line);
  // printf-style convenience, for the log texts given with C formats ("scale --> %f").
  static void writef(const char* format, ...) __attribute__((format(printf, 1, 2)));

  using Sink = std::function<void(const QString&)>;
  // Installs a sink (nullptr restores standard error); returns the previous one.
  static Sink setSink(Sink sink);
};

// Collects every line logged while it lives (from any thread). A worker still
// logging as the capture ends writes into storage the sink keeps alive.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  QStringList lines() const;
  bool contains(const QString& fragment) const;

 private:
  struct Lines {
    std::mutex mutex;
    QStringList lines;
  };
  std::shared_ptr<Lines> lines_ = std::make_shared<Lines>();
  Log::Sink previous_;
};
