// What the live tracking state machine asks of the live screen when a detection moves
// it to another state: the screen changes that go with the state.
#pragma once

class LiveTrackingDelegate {
 public:
  virtual ~LiveTrackingDelegate() = default;
  // The guide looking for a face; the state is already set.
  virtual void startIdleAnimated(bool animated) = 0;
  virtual void startStabilizing() = 0;
  virtual void startValidating() = 0;
  // The followed face has gone: the guide says so before it shows again.
  virtual void showFaceLostMessage() = 0;
};
