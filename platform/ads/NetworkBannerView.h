// A banner of an ad network (or the system's own banner ads): a view that asks
// AdNetwork for an ad when told to load, and says whether one came. What the ad
// shows is the network's business; the view only holds its place. An answer that
// arrives after the view is gone is dropped. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/ads/AdNetwork.h"
#include "platform/ui/View.h"

class ViewController;

class NetworkBannerView : public View {
  Q_OBJECT

 public:
  // `kind` is Banner or SystemBanner.
  explicit NetworkBannerView(AdNetwork::Kind kind, const RectF& frame = RectF(), QWidget* parent = nullptr);
  ~NetworkBannerView() override;

  // The width of the screen and the height of a portrait banner of the device.
  static SizeF smartBannerPortraitSize();

  AdNetwork::Kind kind() const { return kind_; }
  const QString& adUnitID() const { return adUnitID_; }
  void setAdUnitID(const QString& id) { adUnitID_ = id; }
  ViewController* rootViewController() const { return rootViewController_.data(); }
  void setRootViewController(ViewController* controller) { rootViewController_ = controller; }
  bool hasAd() const { return hasAd_; }

  // Asks for a new ad; didReceiveAd or didFailToReceiveAd follows.
  void loadRequest(const QStringList& testDevices = {});

 signals:
  void didReceiveAd();
  void didFailToReceiveAd(const QString& error);

 private:
  AdNetwork::Kind kind_;
  QString adUnitID_;
  QPointer<ViewController> rootViewController_;
  bool hasAd_ = false;
  int request_ = 0;
};
