#include "core/LiveVideo/UnsavedMoviesOffer.h"

#include <QCoreApplication>
#include <functional>

#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/FailureAlert.h"
#include "platform/ui/NoticeView.h"

namespace {
QString text(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

// Runs `call` on the main thread if the offer is still there by then.
void onMainThread(std::weak_ptr<char> alive, std::function<void()> call) {
  MainThread::post([alive = std::move(alive), call = std::move(call)] {
    // Without an application (the program ending) post() runs here, on the queue.
    if (MainThread::isMainThread() && alive.lock()) call();
  });
}

// The text for one movie, or for `count` of them.
QString counted(int count, const char* one, const char* many) { return count == 1 ? text(one) : text(many).arg(count); }
}  // namespace

UnsavedMoviesOffer* UnsavedMoviesOffer::start() {
  auto* offer = new UnsavedMoviesOffer();
  offer->queue_.async([offer, alive = std::weak_ptr<char>(offer->alive_)] {
    int recovered = 0;
    auto unsaved = std::make_shared<Movies>();
    for (std::unique_ptr<RecordedMovie>& movie : RecordedMovie::claimLeftovers()) {
      // A recording that was cut off never had its chance at the album: it gets it now.
      if (movie->wasCutOff()) {
        const AlbumSaveResult saved = movie->saveToAlbum();
        if (saved.ok) {
          ++recovered;
          continue;
        }
        Log::write(QStringLiteral("movies: a recovered recording is not saved: %1").arg(saved.error));
      }
      unsaved->push_back(std::move(movie));
    }
    onMainThread(alive, [offer, recovered, unsaved] { offer->found(recovered, unsaved); });
  });
  return offer;
}

UnsavedMoviesOffer::UnsavedMoviesOffer() : QObject(QCoreApplication::instance()) {}

UnsavedMoviesOffer::~UnsavedMoviesOffer() {
  // What the queue still posts finds the offer gone; a save under way ends first.
  alive_.reset();
  queue_.waitUntilEmpty();
}

void UnsavedMoviesOffer::found(int recovered, std::shared_ptr<Movies> unsaved) {
  unsaved_ = std::move(unsaved);
  if (recovered == 0) {
    offerToSave();
    return;
  }
  recoveredAlert_ = new AlertView(text("recovered movie title"),
                                  counted(recovered, "recovered movie message", "recovered movies message"), this,
                                  text("ok"));
  recoveredAlert_->show();
}

void UnsavedMoviesOffer::offerToSave() {
  if (!unsaved_ || unsaved_->empty()) {
    finish();
    return;
  }
  offerAlert_ = new AlertView(text("unsaved movies title"),
                              counted(int(unsaved_->size()), "unsaved movie message", "unsaved movies message"),
                              this, text("unsaved movies later"), {text("unsaved movies save")});
  offerAlert_->show();
}

void UnsavedMoviesOffer::alertViewDidDismissWithButtonIndex(AlertView* alertView, int buttonIndex) {
  if (alertView == recoveredAlert_) {
    recoveredAlert_ = nullptr;
    offerToSave();
    return;
  }
  if (alertView != offerAlert_) return;
  offerAlert_ = nullptr;
  if (buttonIndex == alertView->cancelButtonIndex()) {
    // Kept for the next start.
    finish();
    return;
  }
  queue_.async([this, alive = std::weak_ptr<char>(alive_), movies = std::move(unsaved_)] {
    auto refused = std::make_shared<Movies>();
    QString reason;
    for (std::unique_ptr<RecordedMovie>& movie : *movies) {
      const AlbumSaveResult saved = movie->saveToAlbum();
      if (saved.ok) continue;
      reason = saved.reason;
      refused->push_back(std::move(movie));
    }
    onMainThread(alive, [this, refused, reason] { saved(refused, reason); });
  });
}

void UnsavedMoviesOffer::saved(std::shared_ptr<Movies> refused, QString reason) {
  if (refused->empty()) {
    (new NoticeView(text("movie saved")))->show();
  } else {
    FailureAlert::show(text("save failed title"), text("unsaved movies failed").arg(reason));
  }
  finish();
}

void UnsavedMoviesOffer::finish() {
  // Movies not saved are let go here, for the next start.
  unsaved_.reset();
  emit finished();
  deleteLater();
}
