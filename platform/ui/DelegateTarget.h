// Base of every delegate protocol of the screen layer. It carries a life token so that
// a sender holding the delegate without owning it (WeakDelegate) can tell that the
// delegate is gone and stop calling it.
#pragma once

#include <memory>

class DelegateTarget {
 public:
  DelegateTarget() = default;
  // A copy is a different receiver: it gets its own token.
  DelegateTarget(const DelegateTarget&) : token_(std::make_shared<char>()) {}
  DelegateTarget& operator=(const DelegateTarget&) { return *this; }
  virtual ~DelegateTarget() = default;

  std::weak_ptr<void> lifeToken() const { return token_; }

 private:
  std::shared_ptr<char> token_ = std::make_shared<char>();
};
