#include "core/LiveVideo/RecordedMovie.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/LibraryFolder.h"
#include "platform/Log.h"
#include "platform/QuickTimeRecovery.h"
#include "platform/media/MovieRemuxer.h"

namespace {
// A folder being made: found only by the copy that made it, which renames it once it
// holds the claim, so that no other copy takes a new folder for a leftover.
const QString kNewPrefix = QStringLiteral(".new-");
// The start of a folder's name: when its recording began, local time.
const QString kTimeFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

bool isWholeMovie(const QString& path) { return QuickTimeRecovery::inspect(path).isWhole(); }
}  // namespace

QString RecordedMovie::root() { return LibraryFolder::path(QStringLiteral("Movies")); }

RecordedMovie::RecordedMovie(QString folder, std::unique_ptr<FolderLock> claim)
    : folder_(std::move(folder)), claim_(std::move(claim)) {}

RecordedMovie::~RecordedMovie() = default;

QString RecordedMovie::moviePath() const { return QDir(folder_).filePath(QLatin1String(kMovieFileName)); }

QString RecordedMovie::journalPath() const { return QDir(folder_).filePath(QLatin1String(kJournalFileName)); }

std::unique_ptr<RecordedMovie> RecordedMovie::create(QString* error) {
  static std::atomic<int> counter{0};
  const QString base = root();
  if (base.isEmpty()) {
    if (error) *error = QStringLiteral("the folder for movies cannot be made");
    return nullptr;
  }
  QDir dir(base);
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Named by time, so that leftovers are found in the order they were recorded.
    const QString name = QStringLiteral("%1-%2-%3")
                             .arg(QDateTime::currentDateTime().toString(kTimeFormat))
                             .arg(::getpid())
                             .arg(counter++);
    if (!dir.mkdir(kNewPrefix + name)) {
      if (!dir.exists(kNewPrefix + name)) break;  // not a name taken: the folder refuses
      continue;
    }
    auto claim = std::make_unique<FolderLock>(dir.filePath(kNewPrefix + name), FolderLock::Mode::ExclusiveIfFree);
    // A copy clearing leftovers may have removed it before the claim: try another.
    if (!claim->held() || dir.exists(name) || !dir.rename(kNewPrefix + name, name)) continue;
    return std::unique_ptr<RecordedMovie>(new RecordedMovie(dir.filePath(name), std::move(claim)));
  }
  if (error) *error = QStringLiteral("no folder for the movie can be made in %1").arg(base);
  return nullptr;
}

std::vector<std::unique_ptr<RecordedMovie>> RecordedMovie::claimLeftovers() {
  std::vector<std::unique_ptr<RecordedMovie>> found;
  const QString base = root();
  if (base.isEmpty()) return found;
  const QDir dir(base);
  const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QString& name : names) {
    const QString folder = dir.filePath(name);
    auto claim = std::make_unique<FolderLock>(folder, FolderLock::Mode::ExclusiveIfFree);
    if (!claim->held()) continue;  // another running copy's
    if (name.startsWith(kNewPrefix)) {
      // A copy killed while it made the folder: nothing was written in it.
      QDir(folder).removeRecursively();
      continue;
    }
    std::unique_ptr<RecordedMovie> movie(new RecordedMovie(folder, std::move(claim)));
    if (movie->mendLeftover()) {
      found.push_back(std::move(movie));
    } else {
      Log::write(QStringLiteral("movies: nothing playable in %1, removed").arg(folder));
      movie->discard();
    }
  }
  return found;
}

bool RecordedMovie::mendLeftover() {
  if (!QFile::exists(journalPath())) return isWholeMovie(moviePath());
  // A journal means the recording never reached the album. The movie itself is whole
  // only when the program ended between finishing it and removing the journal.
  if (isWholeMovie(moviePath())) {
    QFile::remove(journalPath());
    cutOff_ = true;
    return true;
  }
  QString why;
  if (recoverFromJournal(&why)) return true;
  Log::write(QStringLiteral("movies: %1: %2").arg(journalPath(), why));
  return false;
}

bool RecordedMovie::recoverFromJournal(QString* error) {
  const auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (!QFile::exists(journalPath())) return fail(QStringLiteral("nothing of the recording was written"));
  QString why;
  if (!QuickTimeRecovery::cutToWholeFragments(journalPath(), &why)) return fail(why);
  // Laid out again as a finished movie, so that players start its picture and its
  // sound together; the journal as it stands plays too, a little out of step, when
  // it cannot be rewritten.
  const QString rewritten = QDir(folder_).filePath(QStringLiteral("Recovered.MOV"));
  QString made = journalPath();
  if (MovieRemuxer::rewrite(journalPath(), rewritten, &why)) {
    // On the disk before it takes the journal's place, which then goes.
    QFile written(rewritten);
    if (written.open(QIODevice::ReadOnly)) ::fsync(written.handle());
    made = rewritten;
  } else
    Log::write(QStringLiteral("movies: %1 kept as it is: %2").arg(journalPath(), why));
  // Replaces the unfinished movie in one step: one of the two is always there whole.
  if (std::rename(QFile::encodeName(made).constData(), QFile::encodeName(moviePath()).constData()) != 0)
    return fail(QStringLiteral("the recording cannot be renamed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
  QFile::remove(journalPath());
  cutOff_ = true;
  return true;
}

QDateTime RecordedMovie::recordedAt() const {
  return QDateTime::fromString(QDir(folder_).dirName().left(kTimeFormat.size()), kTimeFormat);
}

AlbumSaveResult RecordedMovie::saveToAlbum() {
  AlbumSaveResult saved = PhotoAlbum::shared().saveFile(moviePath(), QLatin1String(kAlbumName), recordedAt());
  if (saved.ok) {
    savedPath_ = saved.path;
    discard();
  }
  return saved;
}

void RecordedMovie::discard() {
  if (!QDir(folder_).removeRecursively()) Log::write(QStringLiteral("movies: cannot remove %1").arg(folder_));
}
