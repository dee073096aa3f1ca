#include "core/screens/ResultDeletion.h"

#include "core/library/LibraryManager.h"
#include "core/screens/KelvoResultViewController.h"
#include "core/screens/ResultKeeper.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/FailureAlert.h"

namespace {

QString localized(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

}  // namespace

ResultDeletion::ResultDeletion(KelvoResultViewController* screen, ResultKeeper* keeper)
    : QObject(screen), screen_(screen), keeper_(keeper) {}

void ResultDeletion::deleteAll() {
  auto* sheet = new ActionSheet(localized("delete message"), this, localized("delete resign"),
                                localized("delete confirm"));
  if (DeviceProfile::current().isTablet()) {
    ImageButton* button = screen_->deleteButton();
    sheet->showFromRect(button->frame(), button->parentWidget(), true);
  } else {
    sheet->showInView(screen_->view());
  }
}

void ResultDeletion::actionSheet(ActionSheet* sheet, int clickedButtonAtIndex) {
  if (clickedButtonAtIndex == sheet->destructiveButtonIndex()) deleteConfirmed();
}

void ResultDeletion::deleteConfirmed() {
  if (keeper_->isStoring()) {
    // The button is disabled while the entry is stored, but a confirmation still on
    // screen from before can come now: it waits for the files about to be written
    // (and for the name of an entry being made).
    if (!waiting_) {
      waiting_ = true;
      connect(
          keeper_, &ResultKeeper::storingEnded, this,
          [this] {
            waiting_ = false;
            deleteConfirmed();
          },
          Qt::SingleShotConnection);
    }
    return;
  }
  const QString& name = keeper_->photoName();
  if (!name.isEmpty()) {
    const LibraryResult deleted = LibraryManager::sharedManager().deleteAllForName(name);
    if (!deleted.ok()) {
      // The entry is still in the library: the user stays with it.
      FailureAlert::show(localized("library delete failed title"),
                         LocalizedTexts::format(QStringLiteral("library delete failed text"), deleted.reason));
      return;
    }
  }
  screen_->startOver(true);
}
