#include "platform/ads/AdNetwork.h"

#include "platform/MainThread.h"

namespace {
AdNetwork*& installed() {
  static AdNetwork* network = nullptr;
  return network;
}
}  // namespace

void AdNetwork::load(const Request&, Done done) {
  MainThread::post([done = std::move(done)] { done(Answer{false, QString::fromLatin1(kNoAd)}); });
}

bool AdNetwork::presentInterstitial(std::function<void()>, std::function<void()>) { return false; }

AdNetwork& AdNetwork::shared() {
  static AdNetwork desktop;
  return installed() ? *installed() : desktop;
}

void AdNetwork::setShared(AdNetwork* network) { installed() = network; }
