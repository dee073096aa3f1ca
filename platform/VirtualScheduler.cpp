#include "platform/VirtualScheduler.h"

#include <algorithm>
#include <cmath>

namespace {
// Sums of decimal steps are inexact (ten steps of 0.1 fall short of 1.0): a call
// due within this margin of the target counts as reached.
constexpr double kTolerance = 1e-9;
}  // namespace

VirtualScheduler::VirtualScheduler(double start) : now_(start) {}

double VirtualScheduler::now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

int VirtualScheduler::callAfter(double seconds, std::function<void()> call) {
  const int id = nextId();
  std::lock_guard<std::mutex> lock(mutex_);
  const double due = now_ + (std::isnan(seconds) || seconds < 0.0 ? 0.0 : seconds);
  pending_.emplace(std::make_pair(due, id), std::move(call));
  dueById_[id] = due;
  return id;
}

void VirtualScheduler::cancel(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = dueById_.find(id);
  if (it == dueById_.end()) return;
  pending_.erase(std::make_pair(it->second, id));
  dueById_.erase(it);
}

void VirtualScheduler::advance(double seconds) {
  double target;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::isnan(seconds) || seconds < 0.0) return;
    target = now_ + seconds;
  }
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto first = pending_.begin();
      if (first == pending_.end() || first->first.first > target + kTolerance) {
        now_ = std::max(now_, target);
        return;
      }
      now_ = std::max(now_, first->first.first);
      dueById_.erase(first->first.second);
      call = std::move(first->second);
      pending_.erase(first);
    }
    // Unlocked: the call may schedule, cancel or read the clock.
    if (call) call();
  }
}

int VirtualScheduler::pendingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(pending_.size());
}
