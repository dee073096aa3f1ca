// Told on the main thread when a transformation's run has ended (result or not:
// KelvoTransformation::getImage is null and error() says why when it failed).
// A transformation never calls a delegate that has been destroyed.
#pragma once

#include <memory>

class KelvoTransformation;

class KelvoTransformationDelegate {
 public:
  KelvoTransformationDelegate() : alive_(std::make_shared<char>()) {}
  KelvoTransformationDelegate(const KelvoTransformationDelegate&) : alive_(std::make_shared<char>()) {}
  KelvoTransformationDelegate& operator=(const KelvoTransformationDelegate&) { return *this; }
  virtual ~KelvoTransformationDelegate() = default;

  virtual void kelvoTransformationDidFinish(KelvoTransformation* /*transformation*/) {}

  // Expires when this delegate is destroyed; senders check it on the main thread.
  std::weak_ptr<const void> aliveToken() const { return alive_; }

 private:
  std::shared_ptr<char> alive_;
};
