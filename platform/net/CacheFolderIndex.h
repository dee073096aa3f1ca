// The files of the picture cache's folder, kept in memory so that keeping, using and
// dropping a picture costs the same however many the folder holds: each file's size
// and when it was last used. The folder is listed once, at the first question (the
// last use of a file is its modification time, which the cache sets as it uses one),
// and from then on the index follows the changes it is told of. Only the owner's
// thread, and only one owner per folder.
#pragma once

#include <QHash>
#include <QString>
#include <set>
#include <utility>

class CacheFolderIndex {
 public:
  explicit CacheFolderIndex(QString folder);

  // The file was used now: it goes last.
  void used(const QString& name);
  // A file of `bytes` was kept (or kept anew) now.
  void added(const QString& name, qint64 bytes);
  void removed(const QString& name);
  qint64 totalBytes();
  // The file used longest ago other than `keep`; empty when there is none.
  QString oldestBut(const QString& keep);

 private:
  struct Entry {
    qint64 bytes = 0;
    qint64 stamp = 0;  // last use, in milliseconds since the epoch
  };
  void load();
  void put(const QString& name, Entry entry);
  qint64 nextStamp();

  QString folder_;
  bool loaded_ = false;
  QHash<QString, Entry> entries_;
  std::set<std::pair<qint64, QString>> byUse_;
  qint64 total_ = 0;
  qint64 lastStamp_ = 0;
};
