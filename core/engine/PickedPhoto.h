// The photo a person picked, as the photo road uses it: a picture already decoded (from
// the camera or a download), or a photo file whose picture is decoded only where and at
// the size each step needs (the detection copy, each face's thumbnail, the working
// photo), so that a large photo is never decoded whole. A value type: copies share the
// file's bytes and the picture. Any thread; the work that decodes belongs off the main
// thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "core/engine/FaceDetector.h"
#include "platform/Image.h"
#include "platform/PhotoFile.h"

class PickedPhoto {
 public:
  struct Opened;

  PickedPhoto() = default;
  explicit PickedPhoto(Image picture);
  // Reads and checks the file and decodes the copy the face detector looks at; why
  // not (for the person, and in detail for the log) when the file cannot be used.
  static Opened open(const QString& path);

  bool isNull() const { return !file_ && picture_.isNull(); }
  // Pixels as shown (orientation applied).
  SizeF shownSize() const;
  // Starts the detection on `detector`, which reports to its delegate.
  void detectFaces(FaceDetector& detector) const;
  // The working photo around a face, and where the face is in it.
  FaceDetector::Cropped croppedAroundFace(RectF face) const;
  // The working photo as a centre crop, for a photo without a face.
  Image croppedWithNoFaces() const;
  // What is kept as the photo for later crops: the file's own bytes, a copy of them
  // that no later change of the user's file reaches; a decoded picture as JPEG
  // (quality 80, shown upright). Empty when it cannot be made.
  QByteArray keptBytes() const;

 private:
  Image picture_;
  std::shared_ptr<const PhotoFile> file_;
  Image detectionCopy_;
};

struct PickedPhoto::Opened {
  PickedPhoto photo;
  QString error;  // empty on success; names the file, for the log
  PhotoFile::Problem problem = PhotoFile::Problem::None;
  bool ok() const { return error.isEmpty() && !photo.isNull(); }
};
