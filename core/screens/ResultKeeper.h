// Keeps the result screen's pictures in the library: a main result as a new entry,
// a filter's result over the entry's stored one (or as a new entry while the library
// holds none of this screen's pictures, or no longer holds the entry), with the
// markers that an entry without them was just given. It counts the stores still
// running, so that what reads the entry waits for them, and says a store that failed
// (FailureAlert), even once the screen is gone. Stores work on a copy of the session
// (ChoicesManager) taken when they start. Main thread only.
#pragma once

#include <QObject>
#include <QString>

struct LibraryResult;

class ResultKeeper : public QObject {
  Q_OBJECT

 public:
  explicit ResultKeeper(QObject* parent = nullptr);

  // The entry that holds the screen's pictures; empty while the library holds none.
  const QString& photoName() const { return photoName_; }
  void setPhotoName(const QString& name) { photoName_ = name; }
  // Keep the replaced result in the filter cache when a filter's result is stored.
  bool cacheFilteredImage() const { return cacheFilteredImage_; }
  void setCacheFilteredImage(bool on) { cacheFilteredImage_ = on; }

  bool isStoring() const { return storesRunning_ > 0; }
  // The library failed to keep the last picture this screen gave it.
  bool lastStoreFailed() const { return storeFailed_; }

  // The session's original and result as a new entry, whose name becomes
  // photoName (and the session's) once stored.
  void storeNewResult();
  // The session's result, of the session's filter, over the entry's stored result.
  void storeFilterResult();

 signals:
  // A store began: what reads the entry waits.
  void storingStarted();
  // The last store that was running has ended.
  void storingEnded();
  // A new entry was stored, or the library refused it.
  void newEntryStoreEnded();

 private:
  // True when the entry had no marker metadata and the session now holds markers
  // placed for it.
  bool entryGetsNewMarkers() const;
  // Gives that entry the markers just placed, so they are kept and the user is not
  // sent back to the markers again.
  void keepNewMarkers();
  void storeStarted();
  void storeFinished();
  // Tells the user that the library could not keep the result, and why.
  static void reportStoreFailure(const LibraryResult& stored);

  QString photoName_;
  bool cacheFilteredImage_ = true;
  int storesRunning_ = 0;
  bool storeFailed_ = false;
};
