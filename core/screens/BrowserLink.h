// Opens a web link (a page of the maker, a sibling product's store page) in the
// desktop's browser through UrlOpener::shared(), shown as every desktop tool is
// (ToolActivity): a busy look over the control that asked, or a short notice without
// one; the same link is not opened twice while the first is on its way; a browser
// that does not take it is said in an alert. A link the link policy refuses (from a
// server's document) is said too, never opened. Main thread only.
#pragma once

#include <QUrl>

class QWidget;

class BrowserLink {
 public:
  static void open(const QUrl& url, QWidget* control = nullptr);
  // Tells the user that a link they touched is not one Tarvek opens, and logs it
  // under `who` (the class that refused it).
  static void refused(const QUrl& url, const QString& who);
};
