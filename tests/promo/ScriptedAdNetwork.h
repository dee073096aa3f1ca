// An ad network for tests: each kind of ad (banner, interstitial, system banner)
// answers as the test says, on a later turn of the event loop like the real
// client, and every request is kept. A shown interstitial stays up until the test
// closes it or leaves through it.
#pragma once

#include <QList>
#include <QMap>
#include <functional>

#include "platform/MainThread.h"
#include "platform/ads/AdNetwork.h"

class ScriptedAdNetwork : public AdNetwork {
 public:
  void load(const Request& request, Done done) override {
    requests.append(request);
    const bool received = fills.value(request.kind, false);
    MainThread::post([done = std::move(done), received] { done(Answer{received, received ? QString() : "no fill"}); });
  }
  bool presentInterstitial(std::function<void()> dismissed, std::function<void()> leaving) override {
    ++shown;
    dismiss_ = std::move(dismissed);
    leave_ = std::move(leaving);
    return true;
  }
  int count(Kind kind) const {
    int n = 0;
    for (const Request& r : requests) n += r.kind == kind ? 1 : 0;
    return n;
  }
  void closeInterstitial() {
    if (auto f = std::exchange(dismiss_, {})) f();
  }
  void leaveThroughInterstitial() {
    if (auto f = std::exchange(leave_, {})) f();
  }

  QMap<Kind, bool> fills;  // whether an ad comes, by kind (none by default)
  QList<Request> requests;
  int shown = 0;

 private:
  std::function<void()> dismiss_;
  std::function<void()> leave_;
};
