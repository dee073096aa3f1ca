// A full-screen ad of an ad network: loaded ahead, shown when the application is
// ready for it, closed by the user. Its answers are signals; one that arrives after
// the object is gone is dropped. Main thread only.
#pragma once

#include <QObject>
#include <QString>

class NetworkInterstitial : public QObject {
  Q_OBJECT

 public:
  explicit NetworkInterstitial(const QString& adUnitID, QObject* parent = nullptr);
  ~NetworkInterstitial() override;

  const QString& adUnitID() const { return adUnitID_; }
  // Asks for an ad; didReceiveAd or didFailToReceiveAd follows.
  void loadRequest();
  // An ad came and has not been shown yet.
  bool isReady() const { return ready_; }
  // Shows the ad over the window; false when it is not ready.
  bool present();

 signals:
  void didReceiveAd();
  void didFailToReceiveAd(const QString& error);
  void didDismissScreen();
  void willLeaveApplication();

 private:
  QString adUnitID_;
  bool ready_ = false;
  int request_ = 0;
};
