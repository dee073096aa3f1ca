// A recorded movie kept until it is in the album: a folder of its own in the
// application's Library folder ("Movies", in the user's data folder), holding the
// movie being written ("Movie.MOV") and its journal ("Recording.MOV", see
// MovieWriter), then the finished movie alone until the album takes it. The object
// claims its folder (a lock the system drops when the program ends), so two running
// copies of the program never take the same movie and what a killed one left is
// found at the next start. Nothing here removes a movie that has not reached the
// album, unless nothing of it can be played. File work only: call it off the main
// thread where a movie is copied. One thread at a time.
#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

#include "platform/FolderLock.h"
#include "platform/share/PhotoAlbum.h"

class RecordedMovie {
 public:
  static constexpr const char* kMovieFileName = "Movie.MOV";
  static constexpr const char* kJournalFileName = "Recording.MOV";
  static constexpr const char* kAlbumName = "Tarvek Video";

  // A new folder claimed for a recording; nullptr, with the reason in *error, when
  // none can be made.
  static std::unique_ptr<RecordedMovie> create(QString* error = nullptr);
  // Every folder that no running program claims, claimed now, in the order they were
  // made: one whose recording never finished (the program was killed, or the
  // disk filled) has its journal made into the movie (wasCutOff()); folders with
  // nothing playable in them are removed.
  static std::vector<std::unique_ptr<RecordedMovie>> claimLeftovers();

  ~RecordedMovie();
  RecordedMovie(const RecordedMovie&) = delete;
  RecordedMovie& operator=(const RecordedMovie&) = delete;

  QString folder() const { return folder_; }
  QString moviePath() const;
  QString journalPath() const;
  // Left by a recording that never finished; its movie holds what was written whole.
  bool wasCutOff() const { return cutOff_; }
  // When the recording began (its folder is named by it); invalid for a folder
  // named otherwise.
  QDateTime recordedAt() const;
  // The album file, once saveToAlbum() has put it there.
  QString savedPath() const { return savedPath_; }

  // After a recording that did not finish: the journal, cut to its whole fragments,
  // becomes the movie. False, with the reason, when nothing of it can be played.
  bool recoverFromJournal(QString* error = nullptr);
  // Copies the movie into the album "Tarvek Video", named by when it was recorded,
  // however much later it is saved; once it is there, the folder goes.
  AlbumSaveResult saveToAlbum();
  // Removes the folder: for a recording that holds nothing.
  void discard();

  // The folder of all kept movies, made when missing; empty when it cannot be.
  static QString root();

 private:
  RecordedMovie(QString folder, std::unique_ptr<FolderLock> claim);
  // What a folder nobody claims holds, made playable; false when nothing is.
  bool mendLeftover();

  QString folder_;
  std::unique_ptr<FolderLock> claim_;
  bool cutOff_ = false;
  QString savedPath_;
};
