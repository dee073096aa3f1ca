// An advisory lock on a folder, shared between processes (flock on the folder
// itself). Writers hold it shared while they write into the folder's tree; a
// clean-up that removes what interrupted writers left behind takes it exclusively,
// and only when no writer, in this process or another, holds it. The kernel drops
// the lock of a process that dies, so a crash never leaves the folder locked.
#pragma once

#include <QString>

class FolderLock {
 public:
  enum class Mode {
    Shared,           // waits while an exclusive holder works
    ExclusiveIfFree,  // never waits: held() tells whether it was taken
  };
  FolderLock(const QString& folder, Mode mode);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};
