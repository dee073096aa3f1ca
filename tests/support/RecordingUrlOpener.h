// A desktop that opens every URL it is given (recording them) and knows the
// application schemes in `installed` (none unless given).
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include "platform/share/UrlOpener.h"

class RecordingUrlOpener : public UrlOpener {
 public:
  RecordingUrlOpener() = default;
  explicit RecordingUrlOpener(QSet<QString> schemes) : installed(std::move(schemes)) {}

  bool openURL(const QUrl& url, ToolReport report) override {
    opened.append(url);
    if (report) {
      report(ToolOutcome::started());
      report(ToolOutcome::succeeded());
    }
    return true;
  }
  bool canOpenURL(const QUrl& url) override { return installed.contains(url.scheme()); }
  // A product installed meanwhile: the desktop's answers change.
  void install(const QString& scheme) {
    installed.insert(scheme);
    emit answersChanged();
  }

  QSet<QString> installed;
  QList<QUrl> opened;
};
