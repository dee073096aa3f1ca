// Opens a web link (a page of the maker, a sibling product's store page) in the
// desktop's browser through UrlOpener::shared(), and tells the user with an alert
// when no browser took it. Main thread only.
#pragma once

#include <QUrl>

class BrowserLink {
 public:
  static void open(const QUrl& url);
};
