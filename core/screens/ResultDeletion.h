// Deleting the result screen's entry: asks first, removes every file of the entry
// (both pictures, both thumbnails, the cached filters, the metadata), then leaves
// the screen by its start over. A deletion confirmed while a store of the entry
// runs waits for it, so that it removes what the store writes. A deletion the
// library refuses is said and the user stays with the entry. Main thread only.
#pragma once

#include <QObject>

#include "platform/ui/ActionSheetDelegate.h"

class KelvoResultViewController;
class ResultKeeper;

class ResultDeletion : public QObject, public ActionSheetDelegate {
  Q_OBJECT

 public:
  // Lives as long as `screen`, whose entry `keeper` stores.
  ResultDeletion(KelvoResultViewController* screen, ResultKeeper* keeper);

  // The confirmation sheet.
  void deleteAll();
  void deleteConfirmed();

  void actionSheet(ActionSheet* actionSheet, int clickedButtonAtIndex) override;

 private:
  KelvoResultViewController* screen_;
  ResultKeeper* keeper_;
  bool waiting_ = false;
};
