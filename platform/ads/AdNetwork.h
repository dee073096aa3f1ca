// The ad networks' client as the promotion pieces use it: an ad (a banner, an
// interstitial, a system banner) is asked for with an ad-unit identifier and the
// test devices, and the answer comes later on the main thread: an ad, or why there
// is none. A desktop has no ad network, so the default client answers "no ad" on
// the next turn of the event loop and network slots stay empty. Tests install a
// scripted client. Main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class AdNetwork {
 public:
  enum class Kind { Banner, Interstitial, SystemBanner };
  struct Request {
    Kind kind = Kind::Banner;
    QString adUnitId;
    QStringList testDevices;
  };
  struct Answer {
    bool received = false;
    QString error;  // why there is no ad
  };
  using Done = std::function<void(const Answer&)>;

  virtual ~AdNetwork() = default;

  // Asks for one ad; `done` runs exactly once, on the main thread, never from inside
  // this call.
  virtual void load(const Request& request, Done done);
  // Shows a received interstitial over the window: `dismissed` runs when the user
  // closes it, `leaving` when the user follows it out of the application. False when
  // there is nothing to show.
  virtual bool presentInterstitial(std::function<void()> dismissed, std::function<void()> leaving);

  // The desktop client unless a test installed another (kept alive by the caller
  // while current); nullptr restores the desktop one.
  static AdNetwork& shared();
  static void setShared(AdNetwork* network);

  static constexpr const char* kNoAd = "no ad available";
};
