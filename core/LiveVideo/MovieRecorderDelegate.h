// Receiver of a MovieRecorder's outcome. The callbacks come on the callback queue
// given with the delegate, never under the recorder's lock; every receiver implements
// all three (the empty defaults only keep test doubles short).
#pragma once

#include "platform/ErrorInfo.h"
#include "platform/ui/DelegateTarget.h"

class MovieRecorder;

class MovieRecorderDelegate : public DelegateTarget {
 public:
  // The recorder moved to Recording: appends are taken from now on.
  virtual void recorderDidFinishPreparingToRecord(MovieRecorder* recorder) { (void)recorder; }
  // The recorder moved to Failed (while preparing, writing or finishing).
  virtual void recorderDidFailWithError(MovieRecorder* recorder, const ErrorInfo& error) {
    (void)recorder;
    (void)error;
  }
  // The recorder moved to Finished: the movie file is complete.
  virtual void recorderDidFinishRecording(MovieRecorder* recorder) { (void)recorder; }
};
