// The result screen's outward actions on the picture it shows, the result or the
// original: Save to Pictures and copy through the share sheet, mail, tweet, and
// the Facebook posting screen. Each failure is said (FailureAlert); after a save to
// Pictures the save button waits for another picture. Main thread only.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "platform/Image.h"

class KelvoResultViewController;
class ViewController;

class ResultSharing : public QObject {
  Q_OBJECT

 public:
  // Lives as long as `screen`, whose buttons and preview it uses.
  explicit ResultSharing(KelvoResultViewController* screen);

  void share();
  void sendByMail();
  void showTwitter();
  // Gives the posting screen for the entry and the picture type ("old" or
  // "original"), with the picture shown when the library does not hold it (its store
  // failed), to be posted instead, else null; null when there is none.
  using PostingScreenMaker = std::function<std::shared_ptr<ViewController>(
      const QString& photoName, const QString& photoType, const Image& unkept)>;
  void showFacebook(const PostingScreenMaker& makePosting);

 private:
  Image shownImage() const;
  void reportSaveResult(bool ok, const QString& reason);

  KelvoResultViewController* screen_;
};
