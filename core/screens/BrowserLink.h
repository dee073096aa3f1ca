// Opens a web link (a page of the maker, a sibling product's store page) in the
// desktop's browser through UrlOpener::shared(), shown as every desktop tool is
// (ToolActivity): a busy look over the control that asked, or a short notice without
// one; the same link is not opened twice while the first is on its way; a browser
// that does not take it is said in an alert. Main thread only.
#pragma once

#include <QUrl>

class QWidget;

class BrowserLink {
 public:
  static void open(const QUrl& url, QWidget* control = nullptr);
};
