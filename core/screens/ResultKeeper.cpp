#include "core/screens/ResultKeeper.h"

#include <QPointer>

#include "core/engine/ChoicesManager.h"
#include "core/library/LibraryManager.h"
#include "platform/LocalizedTexts.h"
#include "platform/ui/FailureAlert.h"

namespace {

bool placed(PointF p) { return p.x != 0.0f || p.y != 0.0f; }

}  // namespace

ResultKeeper::ResultKeeper(QObject* parent) : QObject(parent) {}

void ResultKeeper::storeStarted() {
  ++storesRunning_;
  emit storingStarted();
}

void ResultKeeper::storeFinished() {
  --storesRunning_;
  if (storesRunning_ == 0) emit storingEnded();
}

void ResultKeeper::reportStoreFailure(const LibraryResult& stored) {
  FailureAlert::show(LocalizedTexts::text(QStringLiteral("library save failed title")),
                     LocalizedTexts::format(QStringLiteral("library save failed text"), stored.reason));
}

void ResultKeeper::storeNewResult() {
  storeStarted();
  QPointer<ResultKeeper> self(this);
  LibraryManager::sharedManager().saveCurrentChoiceManager([self](const LibraryResult& stored) {
    ChoicesManager& choices = ChoicesManager::sharedManager();
    if (stored.ok()) choices.setPhotoName(stored.name);
    // Said even when the user has left the screen meanwhile: the result is not in
    // the library, where they will look for it.
    if (!stored.ok()) reportStoreFailure(stored);
    if (!self) return;
    if (stored.ok()) self->photoName_ = stored.name;
    self->storeFailed_ = !stored.ok();
    self->storeFinished();
    emit self->newEntryStoreEnded();
  });
}

bool ResultKeeper::entryGetsNewMarkers() const {
  const ChoicesManager& choices = ChoicesManager::sharedManager();
  return !photoName_.isEmpty() && !choices.haveMetadata() && placed(choices.eyeLPos()) && placed(choices.eyeRPos());
}

void ResultKeeper::keepNewMarkers() {
  storeStarted();
  QPointer<ResultKeeper> self(this);
  LibraryManager::sharedManager().keepCurrentChoiceManagerMarkers([self](const LibraryResult& kept) {
    // An entry gone from the library is the store's that follows to tell.
    if (!kept.ok() && !kept.missing) {
      FailureAlert::show(LocalizedTexts::text(QStringLiteral("markers not kept title")),
                         LocalizedTexts::format(QStringLiteral("markers not kept text"), kept.reason));
    }
    if (!self) return;
    // The entry now has markers: the filters run without sending the user back.
    if (kept.ok()) ChoicesManager::sharedManager().setHaveMetadata(true);
    self->storeFinished();
  });
}

void ResultKeeper::storeFilterResult() {
  if (photoName_.isEmpty()) {
    // The library could not keep this screen's result before: the filter's result
    // is stored as a new entry instead, keeping the filter it shows.
    ChoicesManager& choices = ChoicesManager::sharedManager();
    const int filterId = choices.filterId();
    storeNewResult();
    choices.setFilterId(filterId);
    return;
  }
  // The stored result of an entry that had no markers was not made with the markers
  // just placed: it is replaced, not kept as a filter's cached picture.
  bool cache = cacheFilteredImage_;
  if (entryGetsNewMarkers()) {
    keepNewMarkers();
    cache = false;
  }
  storeStarted();
  QPointer<ResultKeeper> self(this);
  LibraryManager::sharedManager().updateCurrentChoiceManagerAndCacheFilter(cache, [self](const LibraryResult& stored) {
    if (stored.missing && self) {
      // Another copy of the program deleted the entry on show: what the screen shows
      // is kept again, as a new entry (an update queued behind this one, for the
      // same entry, has nothing more to keep).
      if (self->photoName_ == stored.name) {
        self->photoName_.clear();
        self->storeFilterResult();
      }
      self->storeFinished();
      return;
    }
    if (!stored.ok()) reportStoreFailure(stored);
    if (!self) return;
    self->storeFailed_ = !stored.ok();
    self->storeFinished();
  });
}
