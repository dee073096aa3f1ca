#include "platform/ui/Animator.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Scheduler.h"
#include "platform/ui/View.h"

namespace {

enum class Property { Frame, Alpha, Transform, Progress };

struct Track {
  QPointer<View> view;
  Property property = Property::Progress;
  RectF fromFrame, toFrame;
  float fromAlpha = 0.0f, toAlpha = 0.0f;
  ViewTransform fromTransform, toTransform;
  std::function<void(float)> step;
};

struct Group {
  AnimationOptions options;
  double start = 0.0;
  std::vector<Track> tracks;
  Animator::Completion completion;
  QPointer<const QObject> context;
  bool hasContext = false;
  bool hadViews = false;
  bool cut = false;

  double totalDuration() const {
    const double plays = std::max(1.0, static_cast<double>(options.repeatCount));
    return std::max(0.0, options.duration) * plays * (options.autoreverses ? 2.0 : 1.0);
  }
  bool lostView = false;  // a view it moved was destroyed

  bool isDead() const {
    if (hasContext && context.isNull()) return true;
    if (!hadViews) return false;
    if (tracks.empty()) return lostView;
    return std::none_of(tracks.begin(), tracks.end(), [](const Track& t) { return !t.view.isNull(); });
  }
};

struct State {
  std::vector<std::unique_ptr<Group>> groups;
  std::vector<Group*> recording;  // innermost animate() block last
  Scheduler* tickScheduler = nullptr;
  int tickId = 0;
  bool tickPending = false;
};

State& state() {
  static State s;
  return s;
}

// Cubic Bezier timing curves with the usual control points.
double bezier(double a, double b, double t) {
  const double u = 1.0 - t;
  return 3.0 * u * u * t * a + 3.0 * u * t * t * b + t * t * t;
}

double solveBezier(double x1, double y1, double x2, double y2, double x) {
  double lo = 0.0, hi = 1.0, t = x;
  for (int i = 0; i < 40; ++i) {
    const double v = bezier(x1, x2, t);
    if (std::fabs(v - x) < 1e-7) break;
    if (v < x) lo = t; else hi = t;
    t = (lo + hi) / 2.0;
  }
  return bezier(y1, y2, t);
}

float ease(AnimationCurve curve, double x) {
  x = std::clamp(x, 0.0, 1.0);
  switch (curve) {
    case AnimationCurve::Linear: return static_cast<float>(x);
    case AnimationCurve::EaseIn: return static_cast<float>(solveBezier(0.42, 0.0, 1.0, 1.0, x));
    case AnimationCurve::EaseOut: return static_cast<float>(solveBezier(0.0, 0.0, 0.58, 1.0, x));
    case AnimationCurve::EaseInOut: break;
  }
  return static_cast<float>(solveBezier(0.42, 0.0, 0.58, 1.0, x));
}

float lerp(float a, float b, float k) { return a + (b - a) * k; }

void show(Track& t, float k) {
  if (t.property == Property::Progress) {
    if (t.step) t.step(k);
    return;
  }
  View* v = t.view.data();
  if (!v) return;
  switch (t.property) {
    case Property::Frame:
      v->setPresentedFrame(RectF(lerp(t.fromFrame.x(), t.toFrame.x(), k), lerp(t.fromFrame.y(), t.toFrame.y(), k),
                             lerp(t.fromFrame.width(), t.toFrame.width(), k),
                             lerp(t.fromFrame.height(), t.toFrame.height(), k)));
      break;
    case Property::Alpha: v->setPresentedAlpha(lerp(t.fromAlpha, t.toAlpha, k)); break;
    case Property::Transform: {
      const ViewTransform& a = t.fromTransform;
      const ViewTransform& b = t.toTransform;
      v->setPresentedTransform({lerp(a.translateX, b.translateX, k), lerp(a.translateY, b.translateY, k),
                            lerp(a.scaleX, b.scaleX, k), lerp(a.scaleY, b.scaleY, k),
                            lerp(a.rotation, b.rotation, k)});
      break;
    }
    case Property::Progress: break;
  }
}

// Position within the play pattern: 0..1 forwards, back to 0 when reversing.
float progressAt(const Group& g, double elapsed) {
  const double d = g.options.duration;
  if (d <= 0.0) return 1.0f;
  const double cycle = d * (g.options.autoreverses ? 2.0 : 1.0);
  double within = std::fmod(elapsed, cycle);
  double phase = within / d;
  if (phase > 1.0) phase = 2.0 - phase;
  return ease(g.options.curve, phase);
}

void scheduleTick();

// A tick scheduled for a group's end time can arrive a rounding error early
// (start + (end - start) need not equal end in doubles); counting that as the end
// keeps the last frame from rescheduling itself at the same instant forever.
constexpr double kEndTolerance = 1e-9;
bool reachedEnd(const Group& g, double now) { return now - g.start >= g.totalDuration() - kEndTolerance; }
// The same for a delayed start: a tick a rounding error before it counts as started,
// or it would reschedule itself a rounding error later, again and again.
bool started(const Group& g, double now) { return now - g.start >= -kEndTolerance; }

void finishGroups(std::vector<std::unique_ptr<Group>> finished) {
  for (auto& g : finished) {
    if (g->completion && !g->isDead()) g->completion(!g->cut);
  }
}

void tick() {
  State& s = state();
  s.tickPending = false;
  const double now = Scheduler::current().now();
  std::vector<std::unique_ptr<Group>> finished;
  // Completions and steps may start new animations: walk a snapshot of the groups.
  std::vector<Group*> snapshot;
  for (auto& g : s.groups) snapshot.push_back(g.get());
  for (Group* g : snapshot) {
    if (g->isDead()) continue;
    if (!started(*g, now)) continue;
    const double elapsed = std::max(0.0, now - g->start);
    const bool over = reachedEnd(*g, now);
    for (Track& t : g->tracks) show(t, over ? 1.0f : progressAt(*g, elapsed));
  }
  for (auto it = s.groups.begin(); it != s.groups.end();) {
    Group* g = it->get();
    const bool over = g->isDead() || g->tracks.empty() || reachedEnd(*g, now);
    if (over) {
      finished.push_back(std::move(*it));
      it = s.groups.erase(it);
    } else {
      ++it;
    }
  }
  finishGroups(std::move(finished));
  scheduleTick();
}

void scheduleTick() {
  State& s = state();
  Scheduler& scheduler = Scheduler::current();
  // Scheduler ids are unique in the process, so cancelling the previous tick is safe
  // even when a new scheduler took the old one's address; a tick left pending on a
  // scheduler that is no longer current would never run, so it is simply replaced.
  if (s.tickPending && s.tickScheduler == &scheduler) scheduler.cancel(s.tickId);
  s.tickPending = false;
  if (s.groups.empty()) return;
  const double now = scheduler.now();
  double next = std::numeric_limits<double>::infinity();
  for (auto& g : s.groups) {
    if (g->tracks.empty() || g->isDead()) {
      next = now;
      break;
    }
    if (!started(*g, now)) {
      next = std::min(next, g->start);
    } else {
      next = std::min({next, now + Animator::kFrameInterval, g->start + g->totalDuration()});
    }
  }
  s.tickScheduler = &scheduler;
  s.tickPending = true;
  s.tickId = scheduler.callAfter(std::max(0.0, next - now), tick);
}

Group* recordingGroup() {
  State& s = state();
  return s.recording.empty() ? nullptr : s.recording.back();
}

// Cuts the running track of this property of this view, if any. A block that sets
// the same property twice only replaces its own track.
void cutTrack(const View* view, Property property, const Group* recording = nullptr) {
  for (auto& g : state().groups) {
    auto& tracks = g->tracks;
    auto it = std::remove_if(tracks.begin(), tracks.end(),
                             [&](const Track& t) { return t.view == view && t.property == property; });
    if (it != tracks.end()) {
      tracks.erase(it, tracks.end());
      if (g.get() != recording) g->cut = true;
    }
  }
}

Track* addTrack(View* view, Property property) {
  Group* g = recordingGroup();
  if (!g) return nullptr;
  cutTrack(view, property, g);
  auto& own = g->tracks;
  own.erase(std::remove_if(own.begin(), own.end(),
                           [&](const Track& t) { return t.view == view && t.property == property; }),
            own.end());
  if (g->options.duration <= 0.0 && g->options.delay <= 0.0) return nullptr;
  Track t;
  t.view = view;
  t.property = property;
  g->tracks.push_back(t);
  g->hadViews = true;
  return &g->tracks.back();
}

void startGroup(std::unique_ptr<Group> group) {
  group->start = Scheduler::current().now() + std::max(0.0, group->options.delay);
  state().groups.push_back(std::move(group));
  scheduleTick();
}

}  // namespace

void Animator::animate(double duration, const std::function<void()>& changes, Completion completion) {
  AnimationOptions options;
  options.duration = duration;
  animate(options, changes, std::move(completion));
}

void Animator::animate(const AnimationOptions& options, const std::function<void()>& changes,
                       Completion completion, const QObject* context) {
  auto group = std::make_unique<Group>();
  group->options = options;
  group->completion = std::move(completion);
  group->context = context;
  group->hasContext = context != nullptr;
  State& s = state();
  s.recording.push_back(group.get());
  if (changes) changes();
  s.recording.pop_back();
  startGroup(std::move(group));
}

void Animator::run(const AnimationOptions& options, std::function<void(float)> step, Completion completion,
                   const QObject* context) {
  auto group = std::make_unique<Group>();
  group->options = options;
  group->completion = std::move(completion);
  group->context = context;
  group->hasContext = context != nullptr;
  Track t;
  t.step = std::move(step);
  group->tracks.push_back(std::move(t));
  startGroup(std::move(group));
}

void Animator::removeAllAnimations(View* view) {
  if (!view) return;
  for (Property p : {Property::Frame, Property::Alpha, Property::Transform}) cutTrack(view, p);
  view->setPresentedFrame(view->frame());
  view->setPresentedAlpha(view->alpha());
  view->setPresentedTransform(view->transform());
  scheduleTick();
}

void Animator::forgetView(View* view) {
  for (auto& g : state().groups) {
    auto& tracks = g->tracks;
    auto it = std::remove_if(tracks.begin(), tracks.end(), [view](const Track& t) { return t.view == view; });
    if (it != tracks.end()) {
      tracks.erase(it, tracks.end());
      g->lostView = true;
    }
  }
}

void Animator::finishAnimations(View* view) {
  if (!view) return;
  State& s = state();
  std::vector<std::unique_ptr<Group>> finished;
  for (auto it = s.groups.begin(); it != s.groups.end();) {
    Group* g = it->get();
    bool touches = false;
    for (const Track& t : g->tracks) touches = touches || t.view == view;
    if (touches) {
      for (Track& t : g->tracks) show(t, 1.0f);
      finished.push_back(std::move(*it));
      it = s.groups.erase(it);
    } else {
      ++it;
    }
  }
  finishGroups(std::move(finished));
}

bool Animator::isAnimating(const View* view) {
  for (auto& g : state().groups) {
    for (const Track& t : g->tracks) {
      if (t.view == view) return true;
    }
  }
  return false;
}

int Animator::runningCount() {
  int n = 0;
  for (auto& g : state().groups) n += g->isDead() ? 0 : 1;
  return n;
}

namespace {
// Takes a property change as an animation inside an animate() block; outside one
// the change is immediate and cuts the running animation of that property.
template <class T>
bool capture(View* view, Property property, const T& from, const T& to, T Track::*fromField, T Track::*toField) {
  const bool recording = recordingGroup() != nullptr;
  if (!recording) cutTrack(view, property);
  Track* t = recording ? addTrack(view, property) : nullptr;
  if (!t) return false;
  t->*fromField = from;
  t->*toField = to;
  return true;
}
}  // namespace

bool Animator::captureFrame(View* view, const RectF& from, const RectF& to) {
  return capture(view, Property::Frame, from, to, &Track::fromFrame, &Track::toFrame);
}

bool Animator::captureAlpha(View* view, float from, float to) {
  return capture(view, Property::Alpha, from, to, &Track::fromAlpha, &Track::toAlpha);
}

bool Animator::captureTransform(View* view, const ViewTransform& from, const ViewTransform& to) {
  return capture(view, Property::Transform, from, to, &Track::fromTransform, &Track::toTransform);
}
