// The library of saved results on disk: per entry the original photo, the result,
// a thumbnail of each, a metadata property list (marker points, filter id, effect
// versions) and cached earlier results per filter. It keeps no entries in memory:
// every answer comes from the files as they are at that moment.
//
// Layout (D = documentsFolder(), C = cachesFolder()):
//   D/original/<name>.png, D/old/<name>.png, D/thumbnail/<name>-normal.png,
//   D/thumbnail/<name>-old.png, D/metadata/<name>.plist, C/KelvoFilters/<name>-<id>.png
//
// Saves and updates run on the store's own serial queue, in call order, from a copy
// of the session taken when they are called; call them, and every other operation,
// on the main thread. Their completion comes back on the main thread. Each file is
// written aside and renamed into place, so readers see whole files only; what an
// interrupted write left aside is removed when the folders are first used. Names
// that would leave their folder are refused (isValidName), and no write or removal
// follows a symbolic link that stands in place of one of the library's folders.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <mutex>
#include <optional>

#include "core/engine/ChoicesSnapshot.h"
#include "platform/FileError.h"
#include "platform/Image.h"
#include "platform/SerialQueue.h"

// How a store, delete or read went. A screen tells the person `reason` only; `error`
// (paths, system messages) goes to the log.
struct LibraryResult {
  QString name;    // the entry written (empty when a save failed)
  QString error;   // empty on success; what failed, for the log
  QString reason;  // why, in plain words for the user (FileError::plainWords)
  // An update found its entry gone from the library (another copy of the program
  // deleted it) and wrote nothing.
  bool missing = false;
  bool ok() const { return error.isEmpty(); }
};

class LibraryManager {
 public:
  using Completion = std::function<void(const LibraryResult&)>;
  // Seconds since 2001-01-01 00:00:00 UTC.
  using Clock = std::function<double()>;

  // Created on first use, never freed.
  static LibraryManager& sharedManager();
  LibraryManager(const LibraryManager&) = delete;
  LibraryManager& operator=(const LibraryManager&) = delete;

  // D: "tarvek" under the XDG data home; C: "tarvek" under the XDG cache home.
  QString documentsFolder() const;
  QString cachesFolder() const;
  // For tests and tools; work already queued keeps the folders it was given. The
  // folders are opened anew (see setup()), even when they are the same.
  void setFolders(const QString& documents, const QString& caches);
  // For tests: the clock that names new entries (nullptr: the system clock).
  void setClock(Clock clock);

  // A name is refused when it is empty, starts with '.', or holds '/' or NUL.
  static bool isValidName(const QString& name);

  // File names ("<name>.png") of the regular .png files in D/original, newest first;
  // empty when the folder is missing.
  QStringList getPhotosList() const;

  // Null when the name is refused or the file is missing or unreadable.
  Image getOriginalPhotoForName(const QString& name) const;
  Image getOldPhotoForName(const QString& name) const;
  Image getOriginalThumbnailForName(const QString& name) const;
  Image getOldThumbnailForName(const QString& name) const;
  // Where those two thumbnails are; empty when the name is refused.
  QString getOriginalThumbnailPathForName(const QString& name) const;
  QString getOldThumbnailPathForName(const QString& name) const;

  // Writes a new entry's images and thumbnails now, on the calling thread; the name
  // ends in "-IB" when the session's isImageBank is set. Returns the new name, or an
  // empty string (logged) when a write failed, in which case nothing is left behind.
  // A name is claimed on disk before anything is written (an exclusive create of a
  // hidden claim file), so two copies of the program saving in the same millisecond
  // each get a name of their own: the later takes the next number.
  QString saveNewPhotoWithNormal(const Image& normal, const Image& andOld);
  // The image stretched over 110 x 165 points (150 x 200 on a tablet) at the screen
  // scale, in pixels at scale 1; fully transparent for a null image.
  Image createThumbnailOfImage(const Image& image) const;

  // Removes the entry's images, thumbnails, metadata and its cache files for the ids
  // of the filter list. The original goes first: when it cannot be removed nothing
  // else is, and the entry stays listed and whole. Fails for a refused name and for
  // any file of the entry that is still there.
  LibraryResult deleteAllForName(const QString& name);
  // Removes the entry's cache files for the ids of the filter list, as when its
  // markers changed and the cached pictures no longer match them.
  LibraryResult removeCachedFiltersForName(const QString& name);
  // D/original/<name>.png and D/old/<name>.png, for a caller that needs the files'
  // bytes; empty for a refused name.
  QString getOriginalPathForName(const QString& name) const;
  QString getOldPathForName(const QString& name) const;
  // The entry's metadata dictionary when its file holds a whole one; nothing for a
  // refused name or a file that is missing, damaged or reached through a link.
  std::optional<QVariantMap> getMetadataForName(const QString& name) const;
  // D/metadata/<name>.plist, creating D/metadata; empty for a refused name.
  QString getMetadataPathForName(const QString& name) const;
  // C/KelvoFilters/<name>-<filter>.png, creating the folder; empty for a refused name.
  QString getCachesPathForImageName(const QString& name, int filter) const;
  // What the entry's result of that filter (stored or cached) left out, as its metadata
  // keeps it (LibraryMetadata::notice); empty for none, a refused name or no metadata.
  QString getNoticeForName(const QString& name, int filter) const;

  // Saves the session as a new entry (with its metadata when withInfos). The session's
  // haveMetadata becomes withInfos and its filterId 0 at once; the completion gets
  // the new name, which the caller stores as the session's photoName.
  void saveCurrentChoiceManagerWithInfos(bool withInfos, Completion done = {});
  void saveCurrentChoiceManager(Completion done = {});
  // Fills the session from the entry. False (session untouched) for a refused name.
  bool loadCurrentChoiceManagerWithName(const QString& name);
  // Replaces the result, its thumbnail and the metadata of the session's photoName
  // entry after a filter change; with cacheFilter the replaced result is first kept
  // as the cache file of the filter it showed (never over an existing cache file).
  // An entry that is no longer in the library is not written again (missing).
  void updateCurrentChoiceManagerAndCacheFilter(bool cacheFilter, Completion done = {});
  // Gives the session's photoName entry the session's markers as its metadata, with
  // filter 0 (the filter of the result it stores), and removes its cached filters,
  // which were made without them: for an entry that had no markers and was just given
  // some. Queued in order with the saves and updates. A failure of either is reported;
  // an entry no longer in the library is left alone (missing).
  void keepCurrentChoiceManagerMarkers(Completion done = {});

  // Blocks until every queued save and update has finished (tests, shutdown). Their
  // completions are still to be delivered by the main thread's event loop.
  void waitUntilIdle();

 private:
  struct Setup {
    QString documents;
    QString caches;
    Clock clock;
    QSize thumbnailSize;
  };

  LibraryManager();
  // The folders and settings of this moment. The first call for a pair of folders
  // "opens" them: files that interrupted writes left behind are removed.
  Setup setup() const;
  static void removeInterruptedWrites(const Setup& setup);
  LibraryResult writeNewEntry(const Setup& setup, const Image& normal, const Image& old, bool isImageBank,
                              const std::optional<QVariantMap>& metadata);
  LibraryResult updateEntry(const Setup& setup, const ChoicesSnapshot& session, bool cacheFilter);
  LibraryResult keepMarkers(const Setup& setup, const ChoicesSnapshot& session);
  // The first free name from the clock's, claimed on disk; empty with *failure set
  // when nothing can be created in the library.
  QString claimName(const Setup& setup, bool isImageBank, FileError* failure);

  mutable std::mutex mutex_;
  QString documents_;
  QString caches_;
  Clock clock_;
  mutable QStringList opened_;  // the documents and caches folders last opened
  SerialQueue queue_;
};
