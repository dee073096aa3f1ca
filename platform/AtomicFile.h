// Writes a file so that a reader, or a crash at any moment, finds either its old
// content or its new content, never a part: the data goes to a temporary file in
// the same folder ("." + name + ".tmp-" + random, the name shortened when that
// would pass the file system's name limit), is flushed to disk, and is then
// renamed over the target. Temporary names start with a dot and never end in the
// target's extension, so folder listings can skip them (isTemporaryName), and
// removeTemporaryFiles() clears those an interrupted write left behind.
//
// The target's folder must be a real folder: a symbolic link in its place is
// refused, for writing and for removing, so that a link planted among the folders
// never lets a write or a removal reach files elsewhere. The folder is opened once
// and every step works inside that very folder.
//
// Tests can inject faults: a failed step (as on a full disk) or a crash, after
// which every later file change of this class does nothing, as if the process had
// died there; setFaultInjector(nullptr) "restarts" it.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "platform/FileError.h"

class AtomicFile {
 public:
  // Mode of new files before the umask; a private file gives 0600, which then holds
  // from the moment the temporary file exists.
  static constexpr unsigned kDefaultPermissions = 0666;

  explicit AtomicFile(const QString& path, unsigned permissions = kDefaultPermissions);
  // Removes a temporary file that was written but not committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Writes data to a new temporary file beside the target and flushes it.
  bool write(const QByteArray& data);
  // Renames the written temporary file over the target.
  bool commit();
  void discard();

  const QString& path() const { return path_; }
  const QString& error() const { return error_; }
  // The last failure with its cause (the error number), for the plain words a
  // person is told.
  FileError failure() const { return FileError(errorCode_, error_); }

  // write() then commit(); the error (if any) goes to *error.
  static bool writeFile(const QString& path, const QByteArray& data, QString* error = nullptr,
                        unsigned permissions = kDefaultPermissions);
  // Copies a file's bytes to a new target the same way. The source must be a
  // regular file of this user, neither it nor its folder a symbolic link.
  static bool copyFile(const QString& from, const QString& to, QString* error = nullptr);
  // Removes a file (a link in its place is removed, not what it points to); true
  // when it is gone (or was never there). The cause of a failure goes to *error.
  static bool remove(const QString& path, FileError* error = nullptr);
  // Creates an empty file at `path`, only when nothing is there yet (an exclusive
  // create, in the folder itself, never through a link): a name claimed this way is
  // this caller's, even against another process claiming it at the same moment.
  // False with the cause in *error (EEXIST when the name is taken).
  static bool claim(const QString& path, FileError* error = nullptr);
  // Removes a claim once the claimed name is used or given up. Not a step of its own
  // for the fault injector; after an injected crash it does nothing.
  static void unclaim(const QString& path);
  // Creates the folder and its missing parents; the cause of a failure (a full or
  // read-only disk) goes to *error.
  static bool makeFolder(const QString& path, FileError* error = nullptr);
  static bool isTemporaryName(const QString& fileName);
  // Removes the temporary files in a folder (not below it); returns how many. Only
  // call it when no write into that folder can be in progress.
  static int removeTemporaryFiles(const QString& folder);

  // Largest file copyFile() copies.
  static constexpr qint64 kMaxCopyBytes = 1LL << 30;

  enum class Step { Write, Commit, Remove, Claim };
  enum class Fault {
    None,
    Fail,      // the step fails and cleans up after itself
    NoSpace,   // as Fail, as on a full disk (ENOSPC)
    ReadOnly,  // as Fail, as on a disk mounted read-only (EROFS)
    Crash,  // Write leaves half the data in the temporary file, Commit and Remove do
            // nothing; from then on every change fails until the injector is reset
  };
  using FaultInjector = std::function<Fault(Step step, const QString& path)>;
  static void setFaultInjector(FaultInjector injector);

 private:
  void closeFolder();

  QString path_;
  unsigned permissions_;
  QByteArray fileName_;  // the target's name inside folder_
  QByteArray tempName_;  // the temporary file's name inside folder_; empty when none
  int folder_ = -1;
  QString error_;
  int errorCode_ = 0;
  bool written_ = false;
};
