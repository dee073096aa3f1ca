#include "platform/ads/NetworkInterstitial.h"

#include <QPointer>

#include "platform/ads/AdNetwork.h"

NetworkInterstitial::NetworkInterstitial(const QString& adUnitID, QObject* parent)
    : QObject(parent), adUnitID_(adUnitID) {}

NetworkInterstitial::~NetworkInterstitial() = default;

void NetworkInterstitial::loadRequest() {
  ready_ = false;
  const int request = ++request_;
  QPointer<NetworkInterstitial> self(this);
  AdNetwork::shared().load(AdNetwork::Request{AdNetwork::Kind::Interstitial, adUnitID_, {}},
                           [self, request](const AdNetwork::Answer& answer) {
                             if (!self || self->request_ != request) return;
                             self->ready_ = answer.received;
                             if (answer.received) {
                               emit self->didReceiveAd();
                             } else {
                               emit self->didFailToReceiveAd(answer.error);
                             }
                           });
}

bool NetworkInterstitial::present() {
  if (!ready_) return false;
  QPointer<NetworkInterstitial> self(this);
  const bool shown = AdNetwork::shared().presentInterstitial(
      [self] {
        if (self) emit self->didDismissScreen();
      },
      [self] {
        if (self) emit self->willLeaveApplication();
      });
  // An ad is shown once.
  if (shown) ready_ = false;
  return shown;
}
