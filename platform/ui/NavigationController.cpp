#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/ui/Animator.h"

NavigationController::NavigationController(std::shared_ptr<ViewController> rootViewController) {
  if (rootViewController) setViewControllers({std::move(rootViewController)}, false);
}

NavigationController::~NavigationController() {
  for (auto& s : stack_) s->navigationController_ = nullptr;
}

void NavigationController::loadView() {
  ViewController::loadView();
  view()->setBackgroundColor(Qt::black);
}

ViewController* NavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back().get();
}

ViewController* NavigationController::visibleViewController() const {
  ViewController* top = topViewController();
  if (!top) return nullptr;
  while (top->modalViewController()) top = top->modalViewController();
  return top;
}

bool NavigationController::accepts(const ViewController* screen) const {
  if (!screen || screen == this) return false;
  if (screen->presentingViewController()) return false;
  NavigationController* owner = screen->navigationController();
  return owner == nullptr || owner == this;
}

void NavigationController::setViewControllers(Stack screens, bool animated) {
  for (const auto& s : screens) {
    if (!accepts(s.get())) {
      Log::write(QStringLiteral("NavigationController: refused a screen that is shown elsewhere"));
      return;
    }
  }
  for (size_t i = 0; i < screens.size(); ++i) {
    if (std::find(screens.begin() + i + 1, screens.end(), screens[i]) != screens.end()) {
      Log::write(QStringLiteral("NavigationController: refused a stack holding a screen twice"));
      return;
    }
  }
  changeStack(std::move(screens), animated);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> screen, bool animated) {
  if (!screen) return;
  if (std::find(stack_.begin(), stack_.end(), screen) != stack_.end()) {
    Log::write(QStringLiteral("NavigationController: the pushed screen is already in the stack"));
    return;
  }
  Stack next = stack_;
  next.push_back(std::move(screen));
  setViewControllers(std::move(next), animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  if (stack_.size() < 2) return nullptr;
  std::shared_ptr<ViewController> popped = stack_.back();
  Stack next(stack_.begin(), stack_.end() - 1);
  changeStack(std::move(next), animated);
  return popped;
}

NavigationController::Stack NavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front().get(), animated);
}

NavigationController::Stack NavigationController::popToViewController(ViewController* screen, bool animated) {
  auto it = std::find_if(stack_.begin(), stack_.end(), [screen](const auto& s) { return s.get() == screen; });
  if (it == stack_.end()) return {};
  Stack popped(it + 1, stack_.end());
  if (popped.empty()) return {};
  changeStack(Stack(stack_.begin(), it + 1), animated);
  return popped;
}

void NavigationController::insertViewController(std::shared_ptr<ViewController> screen, int atIndex) {
  if (!screen) return;
  if (std::find(stack_.begin(), stack_.end(), screen) != stack_.end()) {
    Log::write(QStringLiteral("NavigationController: the inserted screen is already in the stack"));
    return;
  }
  Stack next = stack_;
  const int index = std::clamp(atIndex, 0, static_cast<int>(next.size()));
  next.insert(next.begin() + index, std::move(screen));
  setViewControllers(std::move(next), false);
}

void NavigationController::placeTopView(ViewController* top) {
  View* v = top->view();
  v->setFrame(view()->bounds());
  view()->addSubview(v);
  v->show();
}

void NavigationController::changeStack(Stack screens, bool animated) {
  // Settle a running transition first: its callbacks run before the new ones.
  if (transitioning_) {
    Animator::finishAnimations(movingIn_.data());
    Animator::finishAnimations(movingOut_.data());
  }
  std::shared_ptr<ViewController> oldTop = stack_.empty() ? nullptr : stack_.back();
  std::shared_ptr<ViewController> newTop = screens.empty() ? nullptr : screens.back();
  Stack removed;
  for (auto& s : stack_) {
    if (std::find(screens.begin(), screens.end(), s) == screens.end()) removed.push_back(s);
  }
  const bool forward = newTop && std::find(stack_.begin(), stack_.end(), newTop) == stack_.end();
  stack_ = std::move(screens);
  for (auto& s : stack_) s->navigationController_ = this;

  auto releaseRemoved = [this](Stack& gone) {
    for (auto& s : gone) {
      if (s->navigationController_ == this) s->navigationController_ = nullptr;
      if (s->isViewLoaded()) s->view()->removeFromSuperview();
      releaseLater(s);
    }
    gone.clear();
  };

  if (oldTop == newTop) {
    releaseRemoved(removed);
    return;
  }
  const bool onScreen = appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing;
  if (newTop) placeTopView(newTop.get());
  if (!onScreen || !oldTop || !newTop) {
    if (oldTop && oldTop->isViewLoaded()) oldTop->view()->hide();
    if (onScreen && oldTop) {
      oldTop->beginAppearanceTransition(false, false);
      oldTop->endAppearanceTransition();
    }
    if (onScreen && newTop) {
      newTop->beginAppearanceTransition(true, false);
      newTop->endAppearanceTransition();
    }
    releaseRemoved(removed);
    return;
  }

  View* in = newTop->view();
  View* out = oldTop->view();
  const float w = view()->bounds().width();
  oldTop->beginAppearanceTransition(false, animated);
  if (auto* d = delegate_.get()) d->navigationControllerWillShowViewController(this, newTop.get(), animated);
  newTop->beginAppearanceTransition(true, animated);

  transitioning_ = true;
  movingIn_ = in;
  movingOut_ = out;
  if (animated) {
    in->setFrame(RectF(forward ? w : -w, 0.0f, w, in->frame().height()));
    if (!forward) out->raise();
  }
  QPointer<NavigationController> self(this);
  auto done = [self, oldTop, newTop, removed, animated, releaseRemoved]() mutable {
    if (!self) return;
    self->transitioning_ = false;
    if (oldTop->isViewLoaded()) {
      oldTop->view()->hide();
      oldTop->view()->setFrame(self->view()->bounds());
    }
    oldTop->endAppearanceTransition();
    newTop->endAppearanceTransition();
    if (auto* d = self->delegate_.get()) d->navigationControllerDidShowViewController(self, newTop.get(), animated);
    releaseRemoved(removed);
  };
  if (!animated) {
    done();
    return;
  }
  Animator::animate(
      kTransitionDuration,
      [in, out, w, forward] {
        in->setFrame(RectF(0.0f, 0.0f, w, in->frame().height()));
        out->setFrame(RectF(forward ? -w : w, 0.0f, w, out->frame().height()));
      },
      [done](bool) mutable { done(); });
}

void NavigationController::viewWillAppear(bool animated) {
  if (ViewController* top = topViewController()) top->beginAppearanceTransition(true, animated);
}

void NavigationController::viewDidAppear(bool animated) {
  Q_UNUSED(animated);
  if (ViewController* top = topViewController()) top->endAppearanceTransition();
}

void NavigationController::viewWillDisappear(bool animated) {
  if (ViewController* top = topViewController()) top->beginAppearanceTransition(false, animated);
}

void NavigationController::viewDidDisappear(bool animated) {
  Q_UNUSED(animated);
  if (ViewController* top = topViewController()) top->endAppearanceTransition();
}
