// What the person typed on the posting screen (the message and who is in the
// picture), kept in the user defaults for the picture it was written for until it
// is posted or the person empties both fields: a post that failed, a screen closed
// early or a quit loses none of it. One draft at a time. Main thread only.
#pragma once

#include <QString>

class FacebookPostDraft {
 public:
  QString message;
  QString person;

  bool isEmpty() const { return message.isEmpty() && person.isEmpty(); }
  bool operator==(const FacebookPostDraft& other) const = default;

  // Names a picture: the library entry and which of its images ("old" or another).
  static QString pictureKey(const QString& entry, const QString& photoType);
  // The draft written for `picture`; empty when the draft kept is another's or none.
  static FacebookPostDraft kept(const QString& picture);
  // Keeps `draft` as the one for `picture`; an empty one forgets the draft.
  static void keep(const QString& picture, const FacebookPostDraft& draft);
  // The post of `draft` went up: the draft is forgotten, unless it was changed since.
  static void posted(const QString& picture, const FacebookPostDraft& draft);
};
