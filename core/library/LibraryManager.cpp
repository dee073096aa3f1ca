#include "core/library/LibraryManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <cmath>
#include <memory>
#include <vector>

#include "core/engine/ChoicesManager.h"
#include "core/engine/ImageUtils.h"
#include "core/library/LibraryMetadata.h"
#include "core/library/PngEncoder.h"
#include "platform/AtomicFile.h"
#include "platform/DeviceProfile.h"
#include "platform/FolderLock.h"
#include "platform/ImageLoader.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/PropertyList.h"
#include "platform/ResourceLoader.h"

namespace {

const QString kImageBankSuffix = QStringLiteral("-IB");
const QString kFilterCacheFolder = QStringLiteral("KelvoFilters");

QString originalPath(const QString& d, const QString& name) { return d + QStringLiteral("/original/") + name + QStringLiteral(".png"); }
QString oldPath(const QString& d, const QString& name) { return d + QStringLiteral("/old/") + name + QStringLiteral(".png"); }
QString normalThumbnailPath(const QString& d, const QString& name) {
  return d + QStringLiteral("/thumbnail/") + name + QStringLiteral("-normal.png");
}
QString oldThumbnailPath(const QString& d, const QString& name) {
  return d + QStringLiteral("/thumbnail/") + name + QStringLiteral("-old.png");
}
// Held by a save while it writes the entry: a hidden file beside the originals,
// named as the temporary files are, so listings skip it and the opening of the
// library removes one that a killed save left.
QString claimPath(const QString& d, const QString& name) {
  return d + QStringLiteral("/original/.") + name + QStringLiteral(".tmp-claim");
}
QString metadataPath(const QString& d, const QString& name) { return d + QStringLiteral("/metadata/") + name + QStringLiteral(".plist"); }

QString filterCachePath(const QString& caches, const QString& name, int filter) {
  const QString folder = caches + QLatin1Char('/') + kFilterCacheFolder;
  if (!QFileInfo::exists(folder)) QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(filter) + QStringLiteral(".png");
}

double systemClock() {
  using namespace std::chrono;
  const double unixSeconds = duration<double>(system_clock::now().time_since_epoch()).count();
  return unixSeconds - 978307200.0;  // seconds from 1970-01-01 to 2001-01-01 UTC
}

QSize thumbnailSizeForDevice() {
  const float s = ImageUtils::getScreenScale();
  const bool tablet = DeviceProfile::current().isTablet();
  return tablet ? QSize(qRound(150 * s), qRound(200 * s)) : QSize(qRound(110 * s), qRound(165 * s));
}

Image thumbnailOf(const Image& image, QSize size) {
  QImage bitmap(size, QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return Image();
  bitmap.fill(Qt::transparent);
  if (!image.isNull()) {
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image.uprightBitmap());
  }
  return Image(bitmap);
}

// The two full-size pictures of an entry are encoded side by side.
std::future<QByteArray> encodeAside(const Image& image) {
  return std::async(std::launch::async, [image] { return PngEncoder::encode(image); });
}

Image loadImage(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return Image();
  ImageLoadResult result = ImageLoader::load(path);
  if (!result.ok()) {
    Log::write(QStringLiteral("LibraryManager: %1").arg(result.error));
    return Image();
  }
  return result.image;
}

struct Metadata {
  QVariantMap values;
  bool whole = true;  // false: the part of a damaged file that could be read
};

// The metadata dictionary of a file; nothing when the file is missing or holds no
// dictionary at all. A damaged file gives the part that could be read. A file
// reached through a link is not the store's own: it is not read, as it could never
// be written back.
std::optional<Metadata> readMetadata(const QString& path) {
  if (!QFileInfo::exists(path)) return std::nullopt;
  PropertyListReadResult read = PropertyList::readFile(path, RegularFile::NoLinks);
  if (!read.ok()) Log::write(QStringLiteral("LibraryManager: %1").arg(read.error));
  if (read.value.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
  return Metadata{read.value.toMap(), read.ok()};
}

// The metadata file's bytes, leaving out (and logging) what cannot be written.
QByteArray encodeMetadata(const QString& name, const QVariantMap& metadata) {
  QStringList dropped;
  const QByteArray xml = LibraryMetadata::encode(metadata, &dropped);
  if (!dropped.isEmpty()) {
    Log::write(QStringLiteral("LibraryManager: entry %1 drops metadata it cannot write: %2").arg(name, dropped.join(QStringLiteral(", "))));
  }
  return xml;
}

// Orders entry names newest first: names of more leading digits are later (a
// thirteen-digit name comes after every twelve-digit one); equal counts compare as
// strings, as the names of one digit count sort by time.
struct NewestFirst {
  static qsizetype digits(const QString& s) {
    qsizetype n = 0;
    while (n < s.size() && s[n].isDigit()) ++n;
    return n;
  }
  bool operator()(const QString& a, const QString& b) const {
    const qsizetype da = digits(a), db = digits(b);
    if (da != db) return da > db;
    return a > b;
  }
};

// The files of one entry written together: each is written aside first and only
// then are all moved into place, in order.
class EntryWriter {
 public:
  void add(const QString& path, const QByteArray& data) { files_.push_back({std::make_unique<AtomicFile>(path), data}); }

  // Writes every file aside; on failure nothing has changed.
  bool write(FileError* failure) {
    for (auto& f : files_) {
      if (f.data.isEmpty()) {
        *failure = FileError::because("file error not encoded", QStringLiteral("could not encode %1").arg(f.file->path()));
        return false;
      }
      if (!f.file->write(f.data)) {
        *failure = f.file->failure();
        return false;
      }
    }
    return true;
  }

  // Moves the files into place in the order they were added; returns how many were.
  size_t commit(FileError* failure) {
    for (size_t i = 0; i < files_.size(); ++i) {
      if (!files_[i].file->commit()) {
        *failure = files_[i].file->failure();
        return i;
      }
    }
    return files_.size();
  }

  const QString& path(size_t i) const { return files_[i].file->path(); }

 private:
  struct File {
    std::unique_ptr<AtomicFile> file;
    QByteArray data;
  };
  std::vector<File> files_;
};

FileError refusedName() { return FileError::because("file error refused name", QStringLiteral("refused entry name")); }

LibraryResult failed(const QString& name, const FileError& failure) {
  return LibraryResult{name, failure.detail().isEmpty() ? QStringLiteral("failed") : failure.detail(),
                       failure.plainWords()};
}

// Another copy of the program deleted the entry meanwhile: nothing of it is written
// again, as files that no listing would show.
LibraryResult entryGone(const QString& name) {
  Log::write(QStringLiteral("LibraryManager: entry %1 is no longer in the library; nothing written").arg(name));
  LibraryResult gone = failed(name, FileError::because("library entry gone", QStringLiteral("entry no longer in the library")));
  gone.missing = true;
  return gone;
}

// The entry's folders, each with its parents; the first that cannot be made fails.
bool makeFolders(const QString& d, std::initializer_list<const char*> folders, FileError* failure) {
  for (const char* folder : folders) {
    if (!AtomicFile::makeFolder(d + QLatin1String(folder), failure)) return false;
  }
  return true;
}

void reportTo(const LibraryManager::Completion& done, const LibraryResult& result) {
  if (done) MainThread::post([done, result] { done(result); });
}

}  // namespace

LibraryManager& LibraryManager::sharedManager() {
  // Never destroyed: its queue may still be writing while the process exits.
  static LibraryManager* instance = new LibraryManager();
  return *instance;
}

LibraryManager::LibraryManager()
    : documents_(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tarvek")),
      caches_(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tarvek")) {}

QString LibraryManager::documentsFolder() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return documents_;
}

QString LibraryManager::cachesFolder() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return caches_;
}

void LibraryManager::setFolders(const QString& documents, const QString& caches) {
  std::lock_guard<std::mutex> lock(mutex_);
  documents_ = documents;
  caches_ = caches;
  opened_.clear();
}

void LibraryManager::setClock(Clock clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
}

LibraryManager::Setup LibraryManager::setup() const {
  Setup s;
  bool opening = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    s = {documents_, caches_, clock_ ? clock_ : Clock(systemClock), thumbnailSizeForDevice()};
    opening = opened_ != QStringList{documents_, caches_};
    if (opening) opened_ = {documents_, caches_};
  }
  if (opening) removeInterruptedWrites(s);
  return s;
}

void LibraryManager::removeInterruptedWrites(const Setup& s) {
  // A write in progress, here or in another instance, holds the lock shared: its
  // temporary files are not left over, and they wait for the next start.
  FolderLock lock(s.documents, FolderLock::Mode::ExclusiveIfFree);
  if (!lock.held()) return;
  int removed = 0;
  for (const char* folder : {"/original", "/old", "/thumbnail", "/metadata"}) {
    removed += AtomicFile::removeTemporaryFiles(s.documents + QLatin1String(folder));
  }
  removed += AtomicFile::removeTemporaryFiles(s.caches + QLatin1Char('/') + kFilterCacheFolder);
  if (removed > 0) Log::write(QStringLiteral("LibraryManager: removed %1 files of interrupted writes").arg(removed));
}

bool LibraryManager::isValidName(const QString& name) {
  return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
         !name.contains(QChar(0));
}

static bool refused(const QString& name, const char* operation) {
  if (LibraryManager::isValidName(name)) return false;
  Log::write(QStringLiteral("LibraryManager: %1 refuses the entry name \"%2\"").arg(QLatin1String(operation), name));
  return true;
}

QStringList LibraryManager::getPhotosList() const {
  const QString folder = setup().documents + QStringLiteral("/original");
  QStringList names;
  QDirIterator it(folder, {QStringLiteral("*.png")}, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    const QString fileName = it.fileName();
    if (!fileName.endsWith(QLatin1String(".png")) || AtomicFile::isTemporaryName(fileName)) continue;
    if (!isValidName(fileName.chopped(4))) continue;
    names.append(fileName);
  }
  std::sort(names.begin(), names.end(), NewestFirst());
  return names;
}

Image LibraryManager::getOriginalPhotoForName(const QString& name) const {
  return refused(name, "getOriginalPhotoForName") ? Image() : loadImage(originalPath(setup().documents, name));
}

Image LibraryManager::getOldPhotoForName(const QString& name) const {
  return refused(name, "getOldPhotoForName") ? Image() : loadImage(oldPath(setup().documents, name));
}

Image LibraryManager::getOriginalThumbnailForName(const QString& name) const {
  return refused(name, "getOriginalThumbnailForName") ? Image() : loadImage(normalThumbnailPath(setup().documents, name));
}

Image LibraryManager::getOldThumbnailForName(const QString& name) const {
  return refused(name, "getOldThumbnailForName") ? Image() : loadImage(oldThumbnailPath(setup().documents, name));
}

QString LibraryManager::getOriginalThumbnailPathForName(const QString& name) const {
  return refused(name, "getOriginalThumbnailPathForName") ? QString() : normalThumbnailPath(setup().documents, name);
}

QString LibraryManager::getOldThumbnailPathForName(const QString& name) const {
  return refused(name, "getOldThumbnailPathForName") ? QString() : oldThumbnailPath(setup().documents, name);
}

Image LibraryManager::createThumbnailOfImage(const Image& image) const { return thumbnailOf(image, thumbnailSizeForDevice()); }

QString LibraryManager::getOriginalPathForName(const QString& name) const {
  return refused(name, "getOriginalPathForName") ? QString() : originalPath(setup().documents, name);
}

QString LibraryManager::getOldPathForName(const QString& name) const {
  return refused(name, "getOldPathForName") ? QString() : oldPath(setup().documents, name);
}

std::optional<QVariantMap> LibraryManager::getMetadataForName(const QString& name) const {
  if (refused(name, "getMetadataForName")) return std::nullopt;
  const std::optional<Metadata> metadata = readMetadata(metadataPath(setup().documents, name));
  if (!metadata || !metadata->whole) return std::nullopt;
  return metadata->values;
}

QString LibraryManager::getMetadataPathForName(const QString& name) const {
  if (refused(name, "getMetadataPathForName")) return {};
  const QString d = setup().documents;
  QDir().mkpath(d + QStringLiteral("/metadata"));
  return metadataPath(d, name);
}

QString LibraryManager::getNoticeForName(const QString& name, int filter) const {
  const std::optional<QVariantMap> metadata = getMetadataForName(name);
  return metadata ? LibraryMetadata::notice(*metadata, filter) : QString();
}

QString LibraryManager::getCachesPathForImageName(const QString& name, int filter) const {
  if (refused(name, "getCachesPathForImageName")) return {};
  return filterCachePath(setup().caches, name, filter);
}

QString LibraryManager::claimName(const Setup& setup, bool isImageBank, FileError* failure) {
  const QString suffix = isImageBank ? kImageBankSuffix : QString();
  // "%.0f" of the milliseconds, as printf rounds (to nearest, ties to even).
  const double ms = std::nearbyint(setup.clock() * 1000.0);
  qint64 number = std::fabs(ms) < 9e15 ? static_cast<qint64>(ms) : 0;
  const QString& d = setup.documents;
  const auto taken = [&d](const QString& name) {
    return QFileInfo::exists(originalPath(d, name)) || QFileInfo::exists(oldPath(d, name)) ||
           QFileInfo::exists(normalThumbnailPath(d, name)) || QFileInfo::exists(oldThumbnailPath(d, name)) ||
           QFileInfo::exists(metadataPath(d, name));
  };
  // A second save within the same millisecond, here or in another copy of the
  // program, or after the clock went back, takes the next free number instead of
  // overwriting an entry. The exclusive create of the claim settles a race between
  // two savers. A saver lets go of its claim only once its files are in place (or
  // gone again), so a name whose claim was just freed is seen as taken by the check
  // that follows a successful claim.
  for (;; ++number) {
    const QString name = QString::number(number) + suffix;
    if (taken(name)) continue;
    FileError claimFailure;
    if (!AtomicFile::claim(claimPath(d, name), &claimFailure)) {
      if (claimFailure.code() == EEXIST) continue;
      *failure = claimFailure;
      return {};
    }
    if (!taken(name)) return name;
    AtomicFile::unclaim(claimPath(d, name));
  }
}

LibraryResult LibraryManager::writeNewEntry(const Setup& setup, const Image& normal, const Image& old, bool isImageBank,
                                            const std::optional<QVariantMap>& metadata) {
  const QString& d = setup.documents;
  FileError failure;
  const bool folders = makeFolders(d, {"/original", "/old", "/thumbnail"}, &failure) &&
                       (!metadata || makeFolders(d, {"/metadata"}, &failure));
  if (!folders) {
    Log::write(QStringLiteral("LibraryManager: entry not saved: %1").arg(failure.detail()));
    return failed({}, failure);
  }
  const FolderLock writing(d, FolderLock::Mode::Shared);

  const QString name = claimName(setup, isImageBank, &failure);
  if (name.isEmpty()) {
    Log::write(QStringLiteral("LibraryManager: entry not saved: %1").arg(failure.detail()));
    return failed({}, failure);
  }

  // The original goes last: an entry is listed only once its other files are in place.
  std::future<QByteArray> oldPng = old.isNull() ? std::future<QByteArray>() : encodeAside(old);
  std::future<QByteArray> normalPng = normal.isNull() ? std::future<QByteArray>() : encodeAside(normal);
  EntryWriter writer;
  if (oldPng.valid()) writer.add(oldPath(d, name), oldPng.get());
  writer.add(normalThumbnailPath(d, name), PngEncoder::encode(thumbnailOf(normal, setup.thumbnailSize)));
  writer.add(oldThumbnailPath(d, name), PngEncoder::encode(thumbnailOf(old, setup.thumbnailSize)));
  if (metadata) writer.add(metadataPath(d, name), encodeMetadata(name, *metadata));
  if (normalPng.valid()) writer.add(originalPath(d, name), normalPng.get());

  if (writer.write(&failure)) {
    const size_t committed = writer.commit(&failure);
    if (failure.isNull()) {
      AtomicFile::unclaim(claimPath(d, name));
      return LibraryResult{name, {}, {}};
    }
    for (size_t i = 0; i < committed; ++i) AtomicFile::remove(writer.path(i));
  }
  AtomicFile::unclaim(claimPath(d, name));
  Log::write(QStringLiteral("LibraryManager: entry %1 not saved: %2").arg(name, failure.detail()));
  return failed({}, failure);
}

QString LibraryManager::saveNewPhotoWithNormal(const Image& normal, const Image& andOld) {
  const bool isImageBank = ChoicesManager::sharedManager().isImageBank();
  LibraryResult result = writeNewEntry(setup(), normal, andOld, isImageBank, std::nullopt);
  return result.ok() ? result.name : QString();
}

void LibraryManager::saveCurrentChoiceManagerWithInfos(bool withInfos, Completion done) {
  ChoicesManager& session = ChoicesManager::sharedManager();
  const ChoicesSnapshot snapshot = session.snapshot();
  const Setup s = setup();
  session.setHaveMetadata(withInfos);
  session.setFilterId(0);
  queue_.async([this, snapshot, s, withInfos, done] {
    std::optional<QVariantMap> metadata;
    if (withInfos) metadata = LibraryMetadata::fromSession(snapshot);
    reportTo(done, writeNewEntry(s, snapshot.originalImage, snapshot.oldImage, snapshot.isImageBank, metadata));
  });
}

void LibraryManager::saveCurrentChoiceManager(Completion done) { saveCurrentChoiceManagerWithInfos(true, std::move(done)); }

bool LibraryManager::loadCurrentChoiceManagerWithName(const QString& name) {
  if (refused(name, "loadCurrentChoiceManagerWithName")) return false;
  ChoicesManager& session = ChoicesManager::sharedManager();
  session.setOriginalImage(getOriginalPhotoForName(name));
  session.setOldImage(getOldPhotoForName(name));
  session.setPhotoName(name);
  session.setIsImageBank(name.endsWith(kImageBankSuffix));
  if (std::optional<Metadata> metadata = readMetadata(metadataPath(setup().documents, name))) {
    LibraryMetadata::applyToSession(metadata->values, session);
    // Points a damaged file lost are not placed: the entry goes back to the markers
    // for them, instead of running filters on (0, 0) and storing it.
    if (!metadata->whole && !LibraryMetadata::holdsEveryPoint(metadata->values)) session.setHaveMetadata(false);
  } else {
    session.resetMarkers();
    session.setFilterId(0);
    session.setHaveMetadata(false);
  }
  return true;
}

void LibraryManager::updateCurrentChoiceManagerAndCacheFilter(bool cacheFilter, Completion done) {
  const ChoicesSnapshot snapshot = ChoicesManager::sharedManager().snapshot();
  const Setup s = setup();
  queue_.async([this, snapshot, s, cacheFilter, done] { reportTo(done, updateEntry(s, snapshot, cacheFilter)); });
}

LibraryResult LibraryManager::updateEntry(const Setup& setup, const ChoicesSnapshot& session, bool cacheFilter) {
  const QString& name = session.photoName;
  const QString& d = setup.documents;
  FileError failure;
  if (!isValidName(name)) {
    failure = refusedName();
  } else if (session.oldImage.isNull()) {
    // Writing nothing over the result while the metadata names the new filter would
    // leave an entry whose image and filter disagree.
    failure = FileError::because("file error no picture", QStringLiteral("no result image to store"));
  }
  if (!failure.isNull()) {
    Log::write(QStringLiteral("LibraryManager: entry %1 not updated: %2").arg(name, failure.detail()));
    return failed(name, failure);
  }

  if (!makeFolders(d, {"/old", "/thumbnail"}, &failure)) {
    Log::write(QStringLiteral("LibraryManager: entry %1 not updated: %2").arg(name, failure.detail()));
    return failed(name, failure);
  }
  const FolderLock writing(d, FolderLock::Mode::Shared);
  if (!QFileInfo::exists(originalPath(d, name))) return entryGone(name);
  std::optional<Metadata> metadata = readMetadata(metadataPath(d, name));
  const int previousFilter = metadata ? LibraryMetadata::filterId(metadata->values) : 0;

  // The replaced result is kept first, so no moment exists in which it is gone from
  // both places. A cache file already there is never replaced.
  if (cacheFilter) {
    const QString cachePath = filterCachePath(setup.caches, name, previousFilter);
    const QString source = oldPath(d, name);
    QString error;
    if (!QFileInfo::exists(cachePath) && QFileInfo::exists(source) && !AtomicFile::copyFile(source, cachePath, &error)) {
      Log::write(QStringLiteral("LibraryManager: no filter cache for %1: %2").arg(name, error));
    }
  }

  EntryWriter writer;
  writer.add(oldPath(d, name), PngEncoder::encode(session.oldImage));
  if (metadata) {
    LibraryMetadata::updateFromSession(metadata->values, session);
    writer.add(metadataPath(d, name), encodeMetadata(name, metadata->values));
  }
  writer.add(oldThumbnailPath(d, name), PngEncoder::encode(thumbnailOf(session.oldImage, setup.thumbnailSize)));

  if (writer.write(&failure)) writer.commit(&failure);
  if (!failure.isNull()) {
    Log::write(QStringLiteral("LibraryManager: entry %1 not updated: %2").arg(name, failure.detail()));
    return failed(name, failure);
  }
  if (!QFileInfo::exists(originalPath(d, name))) {
    // Deleted while this update wrote: what it wrote goes too.
    for (const QString& path : {oldPath(d, name), oldThumbnailPath(d, name), metadataPath(d, name)}) AtomicFile::remove(path);
    return entryGone(name);
  }
  return LibraryResult{name, {}, {}};
}

// A removal refused because a link or a folder stands where the entry's file
// belongs: that is not the library's own file, and it is never removed through.
static bool notTheLibrarysOwn(const FileError& failure) {
  return failure.code() == ELOOP || failure.code() == ENOTDIR || failure.code() == EISDIR;
}

// Removes one file of an entry; a failure that matters is kept in *first.
static void removeEntryFile(const QString& path, FileError* first) {
  FileError left;
  if (AtomicFile::remove(path, &left)) return;
  Log::write(QStringLiteral("LibraryManager: %1").arg(left.detail()));
  if (first->isNull() && !notTheLibrarysOwn(left)) *first = left;
}

LibraryResult LibraryManager::deleteAllForName(const QString& name) {
  if (refused(name, "deleteAllForName")) return failed(name, refusedName());
  const QString& d = setup().documents;
  // The original lists the entry: while it cannot go, the entry stays whole.
  FileError failure;
  removeEntryFile(originalPath(d, name), &failure);
  if (!failure.isNull()) {
    Log::write(QStringLiteral("LibraryManager: entry %1 not deleted").arg(name));
    return failed(name, failure);
  }
  for (const QString& path : {oldPath(d, name), normalThumbnailPath(d, name), oldThumbnailPath(d, name)}) {
    removeEntryFile(path, &failure);
  }
  const LibraryResult caches = removeCachedFiltersForName(name);
  removeEntryFile(metadataPath(d, name), &failure);
  if (!failure.isNull()) return failed(name, failure);
  return caches.ok() ? LibraryResult{name, {}, {}} : caches;
}

// Removes the entry's cache files for the ids of the filter list; a failure that
// matters is kept in *failure.
static void removeCachedFilters(const QString& caches, const QString& name, FileError* failure) {
  const QString listPath = ResourceLoader::pathForResource(QStringLiteral("KelvoFilters"), QStringLiteral("plist"));
  PropertyListReadResult filters = PropertyList::readFile(listPath);
  if (!filters.ok()) Log::write(QStringLiteral("LibraryManager: %1").arg(filters.error));
  for (const QVariant& entry : filters.value.toList()) {
    const QString cachePath = filterCachePath(caches, name, LibraryMetadata::integer(entry.toMap().value(QStringLiteral("id"))));
    if (QFileInfo::exists(cachePath) || QFileInfo(cachePath).isSymLink()) removeEntryFile(cachePath, failure);
  }
}

LibraryResult LibraryManager::removeCachedFiltersForName(const QString& name) {
  if (refused(name, "removeCachedFiltersForName")) return failed(name, refusedName());
  FileError failure;
  removeCachedFilters(setup().caches, name, &failure);
  return failure.isNull() ? LibraryResult{name, {}, {}} : failed(name, failure);
}

void LibraryManager::keepCurrentChoiceManagerMarkers(Completion done) {
  ChoicesSnapshot snapshot = ChoicesManager::sharedManager().snapshot();
  snapshot.filterId = 0;
  snapshot.resultNotice.clear();  // the stored result is the main effect's, whole
  const Setup s = setup();
  queue_.async([this, snapshot, s, done] { reportTo(done, keepMarkers(s, snapshot)); });
}

LibraryResult LibraryManager::keepMarkers(const Setup& setup, const ChoicesSnapshot& session) {
  const QString& name = session.photoName;
  const QString& d = setup.documents;
  if (!isValidName(name)) {
    Log::write(QStringLiteral("LibraryManager: markers of \"%1\" not kept: refused entry name").arg(name));
    return failed(name, refusedName());
  }
  FileError failure;
  if (!makeFolders(d, {"/metadata"}, &failure)) {
    Log::write(QStringLiteral("LibraryManager: markers of %1 not kept: %2").arg(name, failure.detail()));
    return failed(name, failure);
  }
  const FolderLock writing(d, FolderLock::Mode::Shared);
  if (!QFileInfo::exists(originalPath(d, name))) return entryGone(name);
  // The cached pictures go first: kept beside the new markers, they would show a
  // filter made without them.
  removeCachedFilters(setup.caches, name, &failure);
  EntryWriter writer;
  writer.add(metadataPath(d, name), encodeMetadata(name, LibraryMetadata::fromSession(session)));
  FileError written;
  if (writer.write(&written)) writer.commit(&written);
  if (failure.isNull()) failure = written;
  if (!failure.isNull()) {
    Log::write(QStringLiteral("LibraryManager: markers of %1 not kept: %2").arg(name, failure.detail()));
    return failed(name, failure);
  }
  return LibraryResult{name, {}, {}};
}

void LibraryManager::waitUntilIdle() { queue_.waitUntilEmpty(); }
