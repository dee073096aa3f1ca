#include "platform/net/CacheFolderIndex.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

CacheFolderIndex::CacheFolderIndex(QString folder) : folder_(std::move(folder)) {}

void CacheFolderIndex::load() {
  if (loaded_) return;
  loaded_ = true;
  // Temporary files of writes under way or cut off start with a dot and are left out.
  for (const QFileInfo& info : QDir(folder_).entryInfoList(QDir::Files)) {
    const qint64 stamp = info.lastModified().toMSecsSinceEpoch();
    lastStamp_ = std::max(lastStamp_, stamp);
    put(info.fileName(), Entry{info.size(), stamp});
  }
}

qint64 CacheFolderIndex::nextStamp() {
  // Always after every use so far, also when the clock stands still or goes back.
  lastStamp_ = std::max(lastStamp_ + 1, QDateTime::currentMSecsSinceEpoch());
  return lastStamp_;
}

void CacheFolderIndex::put(const QString& name, Entry entry) {
  removed(name);
  entries_.insert(name, entry);
  byUse_.emplace(entry.stamp, name);
  total_ += entry.bytes;
}

void CacheFolderIndex::used(const QString& name) {
  load();
  const auto it = entries_.constFind(name);
  if (it != entries_.constEnd()) put(name, Entry{it->bytes, nextStamp()});
}

void CacheFolderIndex::added(const QString& name, qint64 bytes) {
  load();
  put(name, Entry{bytes, nextStamp()});
}

void CacheFolderIndex::removed(const QString& name) {
  const auto it = entries_.constFind(name);
  if (it == entries_.constEnd()) return;
  byUse_.erase({it->stamp, name});
  total_ -= it->bytes;
  entries_.erase(it);
}

qint64 CacheFolderIndex::totalBytes() {
  load();
  return total_;
}

QString CacheFolderIndex::oldestBut(const QString& keep) {
  load();
  for (const auto& [stamp, name] : byUse_)
    if (name != keep) return name;
  return QString();
}
