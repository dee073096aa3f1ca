#include "platform/ads/NetworkBannerView.h"

#include "platform/DeviceProfile.h"
#include "platform/ui/ViewController.h"

NetworkBannerView::NetworkBannerView(AdNetwork::Kind kind, const RectF& frame, QWidget* parent)
    : View(frame, parent), kind_(kind) {}

NetworkBannerView::~NetworkBannerView() = default;

SizeF NetworkBannerView::smartBannerPortraitSize() {
  const DeviceProfile device = DeviceProfile::current();
  return SizeF(device.screenBounds.width, device.isTablet() ? 90.0f : 50.0f);
}

void NetworkBannerView::loadRequest(const QStringList& testDevices) {
  // Only the latest request may answer.
  const int request = ++request_;
  QPointer<NetworkBannerView> self(this);
  AdNetwork::shared().load(AdNetwork::Request{kind_, adUnitID_, testDevices},
                           [self, request](const AdNetwork::Answer& answer) {
                             if (!self || self->request_ != request) return;
                             self->hasAd_ = answer.received;
                             if (answer.received) {
                               emit self->didReceiveAd();
                             } else {
                               emit self->didFailToReceiveAd(answer.error);
                             }
                           });
}
