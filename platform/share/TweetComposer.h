// The desktop's tweet composer: the web intent page with the text filled in, opened
// in the browser through UrlOpener::shared(). A web page cannot take an attached
// picture, so only the text travels.
#pragma once

#include <QString>
#include <QUrl>

#include "platform/share/UrlOpener.h"

class TweetComposer {
 public:
  static QUrl intentUrl(const QString& text);
  // Opens the page; `report` hears how the browser does (UrlOpener::openURL).
  static bool compose(const QString& text, ToolReport report = {});
};
