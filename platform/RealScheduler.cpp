#include "platform/RealScheduler.h"

#include <QCoreApplication>
#include <climits>
#include <cmath>

#include "platform/MainThread.h"

RealScheduler::RealScheduler() : origin_(std::chrono::steady_clock::now()) {}

RealScheduler::~RealScheduler() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Timers still pending belong to the application object; stop them if it lives.
  if (QCoreApplication::instance() != nullptr && MainThread::isMainThread())
    for (auto& [id, p] : pending_) delete p.timer.data();
  pending_.clear();
}

double RealScheduler::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
}

int RealScheduler::callAfter(double seconds, std::function<void()> call) {
  const int id = nextId();
  // QTimer takes whole milliseconds in an int; longer waits are capped (~24 days).
  double ms = std::isnan(seconds) || seconds < 0.0 ? 0.0 : std::ceil(seconds * 1000.0);
  const int milliseconds = ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_[id].call = std::move(call);
  }
  if (MainThread::isMainThread())
    startTimer(id, milliseconds);
  else
    MainThread::post([this, id, milliseconds] { startTimer(id, milliseconds); });
  return id;
}

void RealScheduler::startTimer(int id, int milliseconds) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pending_.find(id);
  if (it == pending_.end()) return;  // cancelled before the hand-off arrived
  auto* timer = new QTimer(app);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, app, [this, id] { fire(id); });
  it->second.timer = timer;
  timer->start(milliseconds);
}

void RealScheduler::fire(int id) {
  std::function<void()> call;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    call = std::move(it->second.call);
    if (it->second.timer) it->second.timer->deleteLater();
    pending_.erase(it);
  }
  // Run unlocked: the call may schedule or cancel.
  if (call) call();
}

void RealScheduler::cancel(int id) {
  QPointer<QTimer> timer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    timer = it->second.timer;
    pending_.erase(it);
  }
  if (!timer) return;
  if (MainThread::isMainThread()) {
    timer->stop();
    timer->deleteLater();
  } else {
    // fire() finds no entry if the timer goes off before this arrives.
    MainThread::post([timer] {
      if (timer) timer->deleteLater();
    });
  }
}
