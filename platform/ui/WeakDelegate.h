// A non-owning reference to a delegate: get() answers nullptr once the delegate has
// been destroyed, so a sender never calls a delegate that is gone.
#pragma once

#include <memory>

#include "platform/ui/DelegateTarget.h"

template <class T>
class WeakDelegate {
 public:
  WeakDelegate() = default;
  WeakDelegate(T* delegate) { reset(delegate); }  // NOLINT: assigning a delegate reads naturally

  void reset(T* delegate) {
    ptr_ = delegate;
    token_ = delegate ? static_cast<const DelegateTarget*>(delegate)->lifeToken() : std::weak_ptr<void>();
  }
  T* get() const { return ptr_ && !token_.expired() ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<void> token_;
};
