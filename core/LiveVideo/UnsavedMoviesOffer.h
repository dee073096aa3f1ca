// At start, what earlier runs left of their recordings (RecordedMovie): recordings
// that were cut off (the program killed, the disk full) go to the album
// "Tarvek Video" and an alert says so; movies the album refused before are offered
// to be saved now ("Later" keeps them for the next start). File work runs on a queue
// of its own, alerts on the main thread one after the other.
// Make it with start() on the main thread once the window is shown: it belongs to the
// application object and deletes itself once its last alert is answered; a quit in
// the middle waits for a copy under way.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "core/LiveVideo/RecordedMovie.h"
#include "platform/SerialQueue.h"
#include "platform/ui/AlertViewDelegate.h"

class UnsavedMoviesOffer : public QObject, public AlertViewDelegate {
  Q_OBJECT

 public:
  static UnsavedMoviesOffer* start();
  ~UnsavedMoviesOffer() override;

  void alertViewDidDismissWithButtonIndex(AlertView* alertView, int buttonIndex) override;

 signals:
  // Every alert has been answered and every save has ended.
  void finished();

 private:
  using Movies = std::vector<std::unique_ptr<RecordedMovie>>;
  UnsavedMoviesOffer();
  void found(int recovered, std::shared_ptr<Movies> unsaved);
  void offerToSave();
  void saved(std::shared_ptr<Movies> refused, QString reason);
  void finish();

  SerialQueue queue_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::shared_ptr<Movies> unsaved_;
  AlertView* recoveredAlert_ = nullptr;
  AlertView* offerAlert_ = nullptr;
};
