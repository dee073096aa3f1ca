#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RegularFile.h"

namespace {

std::mutex gFaultMutex;
AtomicFile::FaultInjector gInjector;
bool gCrashed = false;

const QByteArray kTemporaryMark = QByteArrayLiteral(".tmp-");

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

// The folder itself, never a link in its place; -1 (errno set) otherwise.
int openRealFolder(const QString& folder) {
  return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QString folderError(const QString& folder) {
  if (errno == ELOOP || errno == ENOTDIR) return QStringLiteral("%1 is a symbolic link or no folder").arg(folder);
  return QStringLiteral("cannot open the folder %1: %2").arg(folder, errnoText());
}

// The error number an injected fault stands for.
int injectedErrno(AtomicFile::Fault fault) {
  switch (fault) {
    case AtomicFile::Fault::NoSpace:
      return ENOSPC;
    case AtomicFile::Fault::ReadOnly:
      return EROFS;
    default:
      return EIO;
  }
}

QString injectedText(AtomicFile::Fault fault) {
  return QStringLiteral("injected fault (%1)").arg(QString::fromLocal8Bit(std::strerror(injectedErrno(fault))));
}

bool fails(AtomicFile::Fault fault) { return fault != AtomicFile::Fault::None && fault != AtomicFile::Fault::Crash; }

// Asks the injector about a step done in one call; true, with the failure in *error,
// when it is not to happen.
bool injectedFailure(AtomicFile::Step step, const QString& path, const char* verb, FileError* error) {
  const AtomicFile::Fault fault = faultFor(step, path);
  if (fault == AtomicFile::Fault::None) return false;
  if (error) {
    *error = FileError(injectedErrno(fault), QStringLiteral("cannot %1 %2: %3").arg(QLatin1String(verb), path, injectedText(fault)));
  }
  return true;
}

size_t nameLimit(int folder) {
  const long limit = ::fpathconf(folder, _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

// "." + as much of the target's name as fits + ".tmp-" + a random tag.
QByteArray temporaryName(const QString& fileName, size_t limit) {
  const QByteArray tag = kTemporaryMark + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
  QString stem = fileName;
  QByteArray name = "." + QFile::encodeName(stem) + tag;
  while (static_cast<size_t>(name.size()) > limit && !stem.isEmpty()) {
    stem.chop(1);
    if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
    name = "." + QFile::encodeName(stem) + tag;
  }
  return name;
}

}  // namespace

AtomicFile::AtomicFile(const QString& path, unsigned permissions) : path_(path), permissions_(permissions) {}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::closeFolder() {
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

bool AtomicFile::write(const QByteArray& data) {
  discard();
  error_.clear();
  errorCode_ = 0;
  const QFileInfo info(path_);
  if (info.fileName().isEmpty()) {
    error_ = QStringLiteral("no file name in \"%1\"").arg(path_);
    return false;
  }
  folder_ = openRealFolder(info.path());
  if (folder_ < 0) {
    errorCode_ = errno;
    error_ = QStringLiteral("cannot write %1: %2").arg(path_, folderError(info.path()));
    return false;
  }
  fileName_ = QFile::encodeName(info.fileName());
  const size_t limit = nameLimit(folder_);
  if (static_cast<size_t>(fileName_.size()) > limit) {
    errorCode_ = ENAMETOOLONG;
    error_ = QStringLiteral("cannot write %1: the name is too long").arg(path_);
    closeFolder();
    return false;
  }
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tempName_ = temporaryName(info.fileName(), limit);
    fd = ::openat(folder_, tempName_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(permissions_));
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    errorCode_ = errno;
    error_ = QStringLiteral("cannot create a file in %1: %2").arg(info.path(), errnoText());
    tempName_.clear();
    closeFolder();
    return false;
  }
  Fault fault = faultFor(Step::Write, path_);
  if (fault == Fault::Crash) {
    writeAll(fd, data.constData(), data.size() / 2);
    ::close(fd);
    error_ = QStringLiteral("stopped while writing %1").arg(path_);
    tempName_.clear();  // the torn temporary file stays, as after a real crash
    closeFolder();
    return false;
  }
  bool ok = fault == Fault::None && writeAll(fd, data.constData(), data.size()) && ::fsync(fd) == 0;
  if (!ok) {
    errorCode_ = fault == Fault::None ? errno : injectedErrno(fault);
    error_ = QStringLiteral("cannot write %1: %2").arg(path_, fault == Fault::None ? errnoText() : injectedText(fault));
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    errorCode_ = errno;
    error_ = QStringLiteral("cannot write %1: %2").arg(path_, errnoText());
  }
  if (!ok) {
    discard();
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
    tempName_.clear();
    closeFolder();
    return false;
  }
  if (fails(fault) || ::renameat(folder_, tempName_.constData(), folder_, fileName_.constData()) != 0) {
    errorCode_ = fails(fault) ? injectedErrno(fault) : errno;
    error_ = QStringLiteral("cannot move %1 into place: %2").arg(path_, fails(fault) ? injectedText(fault) : errnoText());
    discard();
    return false;
  }
  written_ = false;
  tempName_.clear();
  closeFolder();
  return true;
}

void AtomicFile::discard() {
  if (!tempName_.isEmpty() && folder_ >= 0 && !crashed()) ::unlinkat(folder_, tempName_.constData(), 0);
  tempName_.clear();
  written_ = false;
  closeFolder();
}

bool AtomicFile::writeFile(const QString& path, const QByteArray& data, QString* error, unsigned permissions) {
  AtomicFile file(path, permissions);
  bool ok = file.write(data) && file.commit();
  if (error) *error = file.error();
  return ok;
}

bool AtomicFile::copyFile(const QString& from, const QString& to, QString* error) {
  const RegularFileRead source = RegularFile::read(from, kMaxCopyBytes, RegularFile::NoLinks | RegularFile::OwnedOnly);
  if (!source.ok()) {
    if (error) *error = QStringLiteral("cannot copy: %1").arg(source.error);
    return false;
  }
  return writeFile(to, source.data, error);
}

bool AtomicFile::remove(const QString& path, FileError* error) {
  if (injectedFailure(Step::Remove, path, "remove", error)) return false;
  const QFileInfo info(path);
  const int folder = openRealFolder(info.path());
  if (folder < 0) {
    if (errno == ENOENT) return true;
    if (error) *error = FileError::fromErrno(QStringLiteral("cannot remove %1").arg(path));
    return false;
  }
  const bool gone = ::unlinkat(folder, QFile::encodeName(info.fileName()).constData(), 0) == 0 || errno == ENOENT;
  if (!gone && error) *error = FileError::fromErrno(QStringLiteral("cannot remove %1").arg(path));
  ::close(folder);
  return gone;
}

bool AtomicFile::claim(const QString& path, FileError* error) {
  if (injectedFailure(Step::Claim, path, "create", error)) return false;
  const QFileInfo info(path);
  const int folder = openRealFolder(info.path());
  if (folder < 0) {
    const int code = errno;
    if (error) *error = FileError(code, QStringLiteral("cannot create %1: %2").arg(path, folderError(info.path())));
    return false;
  }
  const int fd = ::openat(folder, QFile::encodeName(info.fileName()).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(kDefaultPermissions));
  if (fd < 0 && error) *error = FileError::fromErrno(QStringLiteral("cannot create %1").arg(path));
  if (fd >= 0) ::close(fd);
  ::close(folder);
  return fd >= 0;
}

void AtomicFile::unclaim(const QString& path) {
  if (crashed()) return;
  const QFileInfo info(path);
  const int folder = openRealFolder(info.path());
  if (folder < 0) return;
  ::unlinkat(folder, QFile::encodeName(info.fileName()).constData(), 0);
  ::close(folder);
}

bool AtomicFile::makeFolder(const QString& path, FileError* error) {
  const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
  // Each missing component in turn, so that the cause of a failure is the system's
  // own (a read-only or full disk), not a guess.
  for (qsizetype end = 1; end <= native.size(); ++end) {
    if (end < native.size() && native.at(end) != '/') continue;
    const QByteArray part = native.left(end);
    if (::mkdir(part.constData(), 0777) == 0 || errno == EEXIST) continue;
    if (error) *error = FileError::fromErrno(QStringLiteral("cannot create the folder %1").arg(QFile::decodeName(part)));
    return false;
  }
  struct stat st {};
  if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = FileError(ENOTDIR, QStringLiteral("%1 is no folder").arg(path));
    return false;
  }
  return true;
}

bool AtomicFile::isTemporaryName(const QString& fileName) {
  return fileName.startsWith(QLatin1Char('.')) && fileName.contains(QLatin1String(kTemporaryMark));
}

int AtomicFile::removeTemporaryFiles(const QString& folder) {
  const int fd = openRealFolder(folder);
  if (fd < 0) return 0;
  DIR* dir = ::fdopendir(fd);  // takes the descriptor
  if (!dir) {
    ::close(fd);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryName(QFile::decodeName(entry->d_name))) continue;
    // unlinkat without AT_REMOVEDIR leaves a folder of that name alone.
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

void AtomicFile::setFaultInjector(FaultInjector injector) {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  gInjector = std::move(injector);
  gCrashed = false;
}
