#include "core/social/FacebookPostDraft.h"

#include "platform/UserDefaults.h"

namespace {
const QString kPicture = QStringLiteral("facebookPostDraftPicture");
const QString kMessage = QStringLiteral("facebookPostDraftMessage");
const QString kPerson = QStringLiteral("facebookPostDraftPerson");
}  // namespace

QString FacebookPostDraft::pictureKey(const QString& entry, const QString& photoType) {
  return photoType + QLatin1Char('/') + entry;
}

FacebookPostDraft FacebookPostDraft::kept(const QString& picture) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  if (defaults.stringForKey(kPicture) != picture) return {};
  return {defaults.stringForKey(kMessage), defaults.stringForKey(kPerson)};
}

void FacebookPostDraft::keep(const QString& picture, const FacebookPostDraft& draft) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  if (draft.isEmpty()) {
    // The person emptied the fields of this picture's post: its draft goes; a draft
    // written for another picture stays.
    if (defaults.stringForKey(kPicture) != picture) return;
    for (const QString& key : {kPicture, kMessage, kPerson}) defaults.removeObjectForKey(key);
    return;
  }
  defaults.setString(picture, kPicture);
  defaults.setString(draft.message, kMessage);
  defaults.setString(draft.person, kPerson);
}

void FacebookPostDraft::posted(const QString& picture, const FacebookPostDraft& draft) {
  if (kept(picture) == draft) keep(picture, {});
}
