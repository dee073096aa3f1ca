#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex gFaultMutex;
AtomicFile::FaultInjector gInjector;
bool gCrashed = false;

// Asks the injector about one step; a crash sticks until the injector is reset.
AtomicFile::Fault faultFor(AtomicFile::Step step, const QString& path) {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  if (gCrashed) return AtomicFile::Fault::Crash;
  if (!gInjector) return AtomicFile::Fault::None;
  AtomicFile::Fault fault = gInjector(step, path);
  if (fault == AtomicFile::Fault::Crash) gCrashed = true;
  return fault;
}

bool crashed() {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  return gCrashed;
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool writeAll(int fd, const char* data, qint64 size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace

AtomicFile::AtomicFile(const QString& path) : path_(path) {}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::write(const QByteArray& data) {
  discard();
  error_.clear();
  QFileInfo info(path_);
  if (info.fileName().isEmpty()) {
    error_ = QStringLiteral("no file name in \"%1\"").arg(path_);
    return false;
  }
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tempPath_ = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp-") +
                QString::number(QRandomGenerator::global()->generate64(), 36);
    fd = ::open(QFile::encodeName(tempPath_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error_ = QStringLiteral("cannot create a file in %1: %2").arg(info.path(), errnoText());
    tempPath_.clear();
    return false;
  }
  Fault fault = faultFor(Step::Write, path_);
  if (fault == Fault::Crash) {
    writeAll(fd, data.constData(), data.size() / 2);
    ::close(fd);
    error_ = QStringLiteral("stopped while writing %1").arg(path_);
    return false;  // the torn temporary file stays, as after a real crash
  }
  bool ok = fault == Fault::None && writeAll(fd, data.constData(), data.size()) && ::fsync(fd) == 0;
  if (!ok) error_ = QStringLiteral("cannot write %1: %2").arg(path_, fault == Fault::Fail ? QStringLiteral("injected fault") : errnoText());
  if (::close(fd) != 0 && ok) {
    ok = false;
    error_ = QStringLiteral("cannot write %1: %2").arg(path_, errnoText());
  }
  if (!ok) {
    ::unlink(QFile::encodeName(tempPath_).constData());
    tempPath_.clear();
    return false;
  }
  written_ = true;
  return true;
}

bool AtomicFile::commit() {
  if (!written_) {
    if (error_.isEmpty()) error_ = QStringLiteral("nothing written for %1").arg(path_);
    return false;
  }
  Fault fault = faultFor(Step::Commit, path_);
  if (fault == Fault::Crash) {
    error_ = QStringLiteral("stopped before moving %1 into place").arg(path_);
    written_ = false;  // a dead process removes nothing
    tempPath_.clear();
    return false;
  }
  if (fault == Fault::Fail ||
      std::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(path_).constData()) != 0) {
    error_ = QStringLiteral("cannot move %1 into place: %2")
                 .arg(path_, fault == Fault::Fail ? QStringLiteral("injected fault") : errnoText());
    discard();
    return false;
  }
  written_ = false;
  tempPath_.clear();
  return true;
}

void AtomicFile::discard() {
  if (!tempPath_.isEmpty() && !crashed()) ::unlink(QFile::encodeName(tempPath_).constData());
  tempPath_.clear();
  written_ = false;
}

bool AtomicFile::writeFile(const QString& path, const QByteArray& data, QString* error) {
  AtomicFile file(path);
  bool ok = file.write(data) && file.commit();
  if (error) *error = file.error();
  return ok;
}

bool AtomicFile::copyFile(const QString& from, const QString& to, QString* error) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(from, source.errorString());
    return false;
  }
  QByteArray data = source.readAll();
  if (source.error() != QFileDevice::NoError) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(from, source.errorString());
    return false;
  }
  return writeFile(to, data, error);
}

bool AtomicFile::remove(const QString& path) {
  if (faultFor(Step::Remove, path) != Fault::None) return false;
  return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

bool AtomicFile::isTemporaryName(const QString& fileName) {
  return fileName.startsWith(QLatin1Char('.')) && fileName.contains(QLatin1String(".tmp-"));
}

void AtomicFile::setFaultInjector(FaultInjector injector) {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  gInjector = std::move(injector);
  gCrashed = false;
}
