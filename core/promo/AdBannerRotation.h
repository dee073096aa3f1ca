// The house-ad rotation of one banner placement ("home" or "result") and what it
// keeps in the user defaults: the ad shown last, the ads touched (the last 30), and
// the position in the frequency cycle. An ad is eligible when its product is not
// installed and it was not touched; the rotation goes on after the ad shown last.
// Main thread only.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

class AdBannerRotation {
 public:
  static constexpr int kMaxTouchHistory = 30;
  static constexpr const char* kLastAdDisplayed = "adBannerLastAdDisplayed-%1";
  static constexpr const char* kTouchHistory = "adBannerTouchHistory-%1";
  static constexpr const char* kRequestCounter = "adBannerRequestCounter-%1";

  explicit AdBannerRotation(const QString& type) : type_(type) {}

  // Where the walk starts: just after the ad whose "id" is `lastDisplayed`, wrapping
  // to 0 after the last ad; 0 when no ad has that id.
  static int startIndex(const QJsonArray& ads, const QString& lastDisplayed);
  // The first eligible ad in cyclic order from `start`, each ad looked at once; -1
  // when none is (an empty list included).
  static int choose(const QJsonArray& ads, int start, const QStringList& touched,
                    const std::function<bool(const QJsonObject& ad)>& isInstalled);
  // The next position of the frequency cycle of length `frequency` after `counter`.
  static int nextCounter(int counter, int frequency);
  // Whether position `counter` of the cycle shows a banner: at `position`, or at the
  // cycle's last position when `position` lies beyond it.
  static bool showsAt(int counter, int frequency, int position);

  // Advances the stored counter (kept at once) and answers whether this check shows.
  bool shouldDisplayBanner(int frequency, int position);
  int requestCounter() const;

  QString lastAdDisplayed() const;
  // Kept at once, so that an ad is not shown again after a crash.
  void setLastAdDisplayed(const QString& id);
  QStringList touchHistory() const;
  // Appends the id, keeps the last 30, and writes the defaults out.
  void addTouch(const QString& id);

 private:
  QString key(const char* format) const { return QString::fromLatin1(format).arg(type_); }

  QString type_;
};
