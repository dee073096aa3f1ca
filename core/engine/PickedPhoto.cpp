#include "core/engine/PickedPhoto.h"

#include <QBuffer>

#include "core/engine/ImageUtils.h"
#include "platform/ApplicationQuit.h"

PickedPhoto::PickedPhoto(Image picture) : picture_(std::move(picture)) {}

PickedPhoto::Opened PickedPhoto::open(const QString& path) {
  PhotoFile::OpenResult opened = PhotoFile::open(path);
  if (!opened.ok()) return {PickedPhoto(), opened.error, opened.problem};
  // Its decodes serve the screens only: the program's quit never waits for them.
  opened.file->setStopCheck(&ApplicationQuit::begun);
  auto file = std::make_shared<const PhotoFile>(std::move(*opened.file));
  // Decoded straight at the detector's size; a picture that cannot be decoded is
  // refused here, as a whole decode would have refused it.
  const ImageLoadResult copy = file->decode(QRect(), FaceDetector::detectionCopySize(file->storedSize()));
  if (!copy.ok()) return {PickedPhoto(), copy.error, PhotoFile::Problem::Damaged};
  PickedPhoto photo;
  photo.file_ = std::move(file);
  photo.detectionCopy_ = copy.image;
  return {std::move(photo), QString(), PhotoFile::Problem::None};
}

SizeF PickedPhoto::shownSize() const {
  if (file_) return file_->shownSize();
  return ImageUtils::getImagePixelSize(picture_);
}

void PickedPhoto::detectFaces(FaceDetector& detector) const {
  if (file_) detector.detectFacesInPhoto(detectionCopy_, file_);
  else detector.detectFacesInImage(picture_);
}

FaceDetector::Cropped PickedPhoto::croppedAroundFace(RectF face) const {
  return file_ ? FaceDetector::croppedAroundFace(*file_, face) : FaceDetector::croppedAroundFace(picture_, face);
}

Image PickedPhoto::croppedWithNoFaces() const {
  return file_ ? FaceDetector::getCroppedImageWithNoFaces(*file_) : FaceDetector::getCroppedImageWithNoFaces(picture_);
}

QByteArray PickedPhoto::keptBytes() const {
  if (file_) return file_->bytes();
  if (picture_.isNull()) return QByteArray();
  // The bitmap is written as it is stored, so JPEG readers see its orientation only
  // if it is upright: keep the photo as shown.
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!picture_.uprightBitmap().convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 80)) return QByteArray();
  return data;
}
