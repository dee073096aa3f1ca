// A desktop that opens every URL it is given (recording them) and knows no
// application schemes.
#pragma once

#include <QList>
#include <QUrl>

#include "platform/share/UrlOpener.h"

class RecordingUrlOpener : public UrlOpener {
 public:
  bool openURL(const QUrl& url, Completion completion) override {
    opened.append(url);
    if (completion) completion(true);
    return true;
  }
  bool canOpenURL(const QUrl&) override { return false; }
  QList<QUrl> opened;
};
