// Finds the faces of a still photo on a background thread and reports them to its
// delegate on the main thread; its static operations build the working photo around
// the chosen face (or a plain centre crop). Create it with create(): a detection holds
// its own reference, so the creator may drop its pointer right after starting one.
// One detector serves one detection. Delegate and facesInfos belong to the main thread.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "core/engine/FaceDetectorDelegate.h"
#include "platform/FaceFinder.h"
#include "platform/Image.h"
#include "platform/PhotoFile.h"

class FaceDetector : public std::enable_shared_from_this<FaceDetector> {
 public:
  // One found face. bounds: photo pixels as shown, origin top left. The points are
  // fractions of bounds (x from its left, y from its top); (0, 0) when the detector
  // gave no such point. The ears are where the face's outline meets them.
  struct FaceInfo {
    Image thumbnail;  // 200 x 200
    RectF bounds;
    PointF leftEyePos;
    PointF rightEyePos;
    PointF mouthPos;
    PointF leftEarPos;
    PointF rightEarPos;
  };

  // The detector over the platform's face finder (dlib); a null finder stands for a
  // platform without one.
  static std::shared_ptr<FaceDetector> create();
  static std::shared_ptr<FaceDetector> create(std::shared_ptr<FaceFinder> finder);

  FaceDetectorDelegate* delegate() const { return delegate_; }
  void setDelegate(FaceDetectorDelegate* delegate);
  bool useOpenCv() const { return useOpenCv_; }
  float scaleRatio() const { return scaleRatio_.load(); }
  const std::vector<FaceInfo>& facesInfos() const { return facesInfos_; }

  // Starts the detection and returns at once; the delegate hears the result once.
  // Nothing found on the detection copy of a larger photo, the photo is looked at
  // once more on a copy of at most 640 pixels (from the file, or the picture given
  // when it is larger than the detection copy).
  void detectFacesInImage(const Image& image);
  // The same on a reduced copy of a photo whose bitmap is `photoStoredSize` pixels as
  // stored (the copy shares its shape and orientation): faces come in the photo's
  // pixels. A copy of detectionCopySize(photoStoredSize) is used as it is, so a large
  // photo can be decoded straight at that size.
  void detectFacesInImage(const Image& reducedCopy, QSize photoStoredSize);
  // The same on a photo file and its detection copy (decoded at detectionCopySize):
  // each face's thumbnail is decoded from the file, at its size.
  void detectFacesInPhoto(const Image& detectionCopy, std::shared_ptr<const PhotoFile> photo);
  // The size, as stored, of the copy the detector looks at: longer side at most 320.
  static QSize detectionCopySize(QSize storedSize);

  // The rectangle whose centre is nearest the image's centre, the first of equals;
  // the null rectangle for an empty list.
  static RectF getCenteredFaceInFaces(const std::vector<RectF>& faces, SizeF imageSize);
  // A working photo and where the face is in it (its pixels, top-left origin).
  struct Cropped {
    Image image;
    RectF faceRect;
  };
  // The working photo with the face (photo pixels, top-left origin) centred and scaled.
  // Any thread.
  static Cropped croppedAroundFace(const Image& image, RectF withFace);
  // The same from a photo file, decoding only the part that shows, at the size it is
  // drawn; a null image (with a log line) when the file cannot be decoded. Any thread.
  static Cropped croppedAroundFace(const PhotoFile& photo, RectF withFace);
  // croppedAroundFace() that stores the face's rectangle as ChoicesManager faceRect.
  // Main thread.
  static Image getCroppedImage(const Image& image, RectF withFace);
  static Image getCroppedImage(const PhotoFile& photo, RectF withFace);
  // The working photo as a centre crop filling the working size. Any thread.
  static Image getCroppedImageWithNoFaces(const Image& image);
  static Image getCroppedImageWithNoFaces(const PhotoFile& photo);
  // 200 x 200 thumbnail whose top-left corner and width are the face's.
  static Image getThumbnailOfFace(RectF face, const Image& inImage);

 private:
  explicit FaceDetector(std::shared_ptr<FaceFinder> finder);
  void runDetection(const Image& image, QSize photoStoredSize, std::shared_ptr<const PhotoFile> photo);
  void report(std::vector<FaceInfo> infos);

  std::shared_ptr<FaceFinder> finder_;
  FaceDetectorDelegate* delegate_ = nullptr;
  std::weak_ptr<void> delegateLifetime_;
  bool useOpenCv_ = false;
  std::atomic<float> scaleRatio_{1.0f};
  std::vector<FaceInfo> facesInfos_;
};
