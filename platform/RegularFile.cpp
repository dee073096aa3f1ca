#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Problem = RegularFileRead::Problem;

RegularFileRead failure(Problem problem, const QString& error, qint64 size = 0) {
  RegularFileRead r;
  r.problem = problem;
  r.error = error;
  r.size = size;
  return r;
}

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

RegularFileRead openFailure(const QString& path, int code) {
  if (code == ENOENT) return failure(Problem::Missing, QStringLiteral("%1 does not exist").arg(path));
  if (code == ELOOP) return failure(Problem::Link, QStringLiteral("%1 is a symbolic link").arg(path));
  return failure(Problem::Unreadable, QStringLiteral("cannot open %1: %2").arg(path, errnoText(code)));
}

}  // namespace

RegularFileRead RegularFile::read(const QString& path, qint64 maxBytes, Checks checks) {
  const QFileInfo info(path);
  if (path.isEmpty() || info.fileName().isEmpty()) return failure(Problem::Missing, QStringLiteral("no file name in \"%1\"").arg(path));

  // The folder is opened first without following a link in its place, then the file
  // is looked up inside that very folder: nothing can be swapped in between.
  Fd folder(checks.testFlag(NoLinks)
                ? ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                : AT_FDCWD);
  if (checks.testFlag(NoLinks) && folder.get() < 0) {
    const int code = errno;
    if (code == ELOOP || code == ENOTDIR)
      return failure(Problem::Link, QStringLiteral("the folder of %1 is a symbolic link or no folder").arg(path));
    return openFailure(path, code);
  }
  const QByteArray name = QFile::encodeName(checks.testFlag(NoLinks) ? info.fileName() : path);
  const int noFollow = checks.testFlag(NoLinks) ? AT_SYMLINK_NOFOLLOW : 0;

  // Special files are refused before they are opened: opening some devices has
  // effects of its own.
  struct stat st {};
  if (::fstatat(folder.get(), name.constData(), &st, noFollow) != 0) return openFailure(path, errno);
  if (S_ISLNK(st.st_mode)) return failure(Problem::Link, QStringLiteral("%1 is a symbolic link").arg(path));
  if (!S_ISREG(st.st_mode)) return failure(Problem::NotRegular, QStringLiteral("%1 is not a regular file").arg(path));

  // O_NONBLOCK: should a FIFO appear here after the check, opening it does not wait.
  Fd fd(::openat(folder.get(), name.constData(),
                 O_RDONLY | O_NONBLOCK | O_CLOEXEC | (checks.testFlag(NoLinks) ? O_NOFOLLOW : 0)));
  if (fd.get() < 0) return openFailure(path, errno);
  if (::fstat(fd.get(), &st) != 0) return failure(Problem::Unreadable, QStringLiteral("cannot read %1: %2").arg(path, errnoText(errno)));
  if (!S_ISREG(st.st_mode)) return failure(Problem::NotRegular, QStringLiteral("%1 is not a regular file").arg(path));
  if (checks.testFlag(OwnedOnly) && st.st_uid != ::geteuid())
    return failure(Problem::NotOwned, QStringLiteral("%1 belongs to another user").arg(path));
  if (checks.testFlag(PrivateOnly) && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return failure(Problem::NotPrivate, QStringLiteral("%1 can be read or changed by other users (mode %2)")
                                            .arg(path, QString::number(st.st_mode & 07777, 8)));
  const qint64 size = st.st_size;
  if (size > maxBytes) return failure(Problem::TooLarge, QStringLiteral("%1 is too large (%2 bytes)").arg(path).arg(size), size);

  RegularFileRead result;
  result.size = size;
  // The size may change while reading: read until the end, never past the limit.
  result.data.resize(static_cast<qsizetype>(size));
  qint64 got = 0;
  for (;;) {
    if (got == result.data.size()) {
      if (got > maxBytes) break;
      result.data.resize(static_cast<qsizetype>(std::min<qint64>(got + 65536, maxBytes + 1)));
    }
    const ssize_t n = ::read(fd.get(), result.data.data() + got, static_cast<size_t>(result.data.size() - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(Problem::Unreadable, QStringLiteral("cannot read %1: %2").arg(path, errnoText(errno)), size);
    }
    if (n == 0) break;
    got += n;
  }
  result.data.truncate(static_cast<qsizetype>(got));
  if (got > maxBytes) return failure(Problem::TooLarge, QStringLiteral("%1 is too large").arg(path), got);
  result.size = got;
  return result;
}
