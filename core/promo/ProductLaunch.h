// Starts one of the maker's products installed on this computer by its bare launch
// URL ("selvik://"), as a person asks from an ad or the more-apps panel. It is shown
// as every desktop tool is (ToolActivity): a short notice while the desktop starts
// it, and an alert in plain words when it does not happen: the product is not (or
// no longer) installed, or the desktop could not start it. A URL that is not the
// launch of one of the maker's products is refused, and said, as BrowserLink
// refuses a link. Main thread only.
#pragma once

#include <QString>
#include <QUrl>

class ProductLaunch {
 public:
  // `who` names the class that asked, in the log.
  static void open(const QUrl& url, const QString& who);
};
