// A folder the application takes from the user's folders (XDG), which tests point
// elsewhere: path() is the override while one is set, else the default, computed when
// asked (the user's folders may change). Safe from any thread.
#pragma once

#include <QString>
#include <functional>
#include <mutex>

class FolderSetting {
 public:
  explicit FolderSetting(std::function<QString()> defaultPath) : defaultPath_(std::move(defaultPath)) {}

  QString path() const {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!override_.isEmpty()) return override_;
    }
    return defaultPath_();
  }
  // An empty folder restores the default.
  void setOverride(const QString& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    override_ = folder;
  }

 private:
  std::function<QString()> defaultPath_;
  mutable std::mutex mutex_;
  QString override_;
};
