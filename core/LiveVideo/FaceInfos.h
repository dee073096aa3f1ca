// One tracked face of the live mode: left eye, right eye and mouth (in the caller's
// frame; the live screen uses view pixels) and when the record was added to a
// smoother. Records are shared by pointer: the smoother hands out the same record,
// changed in place, so a caller that wants to keep a face takes getACopy().
#pragma once

#include <QString>
#include <memory>

#include "platform/Geometry.h"

class FaceInfos {
 public:
  PointF leftEyePosition() const { return leftEyePosition_; }
  void setLeftEyePosition(PointF p) { leftEyePosition_ = p; }
  PointF rightEyePosition() const { return rightEyePosition_; }
  void setRightEyePosition(PointF p) { rightEyePosition_ = p; }
  PointF mouthPosition() const { return mouthPosition_; }
  void setMouthPosition(PointF p) { mouthPosition_ = p; }
  // Scheduler seconds when the record was added to a smoother; 0 until then.
  double date() const { return date_; }
  void setDate(double date) { date_ = date; }

  // A new record with the same three points and no date.
  std::shared_ptr<FaceInfos> getACopy() const;
  // "<FaceInfos> {x, y} {x, y} {x, y}": left eye, right eye, mouth.
  QString description() const;

 private:
  PointF leftEyePosition_;
  PointF rightEyePosition_;
  PointF mouthPosition_;
  double date_ = 0.0;
};
