#include "core/engine/FaceDetector.h"

#include <QPainter>
#include <cmath>

#include "core/engine/ChoicesManager.h"
#include "core/engine/ImageUtils.h"
#include "platform/BackgroundThreads.h"
#include "platform/DeviceProfile.h"
#include "platform/DlibFaceFinder.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

namespace {
constexpr float kDetectionSide = 320.0f;
// A photo larger than the detection copy in which no face was found is looked at once
// more on a copy of this size drawn from the photo itself: the detector's enlargements
// of the detection copy are blurred, and a face near the smallest it finds, or half in
// shadow under a light from one side, needs the photo's own detail.
constexpr float kSecondLookSide = 640.0f;
constexpr int kThumbnailSide = 200;

bool isKnownOrientation(ImageOrientation o) {
  // An orientation outside the eight maps to EXIF 1 and back to Up.
  return imageOrientationFromExif(imageOrientationToExif(o)) == o;
}

QImage newCanvas(SizeF size) {
  QImage canvas(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)),
                QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  return canvas;
}

// The bitmap rectangle that shows as `r` (pixels of the photo as shown) once the
// orientation is applied: cutting there and turning the piece gives the same pixels
// as turning the whole photo and cutting r from it.
QRect bitmapRectShownAs(const QRect& r, ImageOrientation o, QSize bitmap) {
  const int W = bitmap.width(), H = bitmap.height();
  const int u = r.x(), v = r.y(), w = r.width(), h = r.height();
  switch (o) {
    case ImageOrientation::Up: return r;
    case ImageOrientation::UpMirrored: return QRect(W - u - w, v, w, h);
    case ImageOrientation::Down: return QRect(W - u - w, H - v - h, w, h);
    case ImageOrientation::DownMirrored: return QRect(u, H - v - h, w, h);
    case ImageOrientation::Right: return QRect(v, H - u - w, h, w);
    case ImageOrientation::Left: return QRect(W - v - h, u, h, w);
    case ImageOrientation::RightMirrored: return QRect(W - v - h, H - u - w, h, w);
    case ImageOrientation::LeftMirrored: return QRect(v, u, h, w);
  }
  return r;
}

// A read-only view of part of a bitmap, sharing its pixels: a 12-megapixel photo is
// never copied or converted whole. The view lives no longer than the bitmap. Qt wants
// the pixels of an image over outside memory 32-bit aligned; other parts are copied.
QImage regionView(const QImage& bitmap, const QRect& r) {
  if (bitmap.depth() < 8) return bitmap.copy(r);
  const uchar* first = bitmap.constScanLine(r.y()) + static_cast<qsizetype>(r.x()) * (bitmap.depth() / 8);
  if (reinterpret_cast<std::uintptr_t>(first) % 4 != 0 || bitmap.bytesPerLine() % 4 != 0) return bitmap.copy(r);
  QImage view(first, r.width(), r.height(), bitmap.bytesPerLine(), bitmap.format());
  if (!bitmap.colorTable().isEmpty()) view.setColorTable(bitmap.colorTable());
  return view;
}

// The part of a photo that lands on a canvas when the photo (orientation applied) is
// drawn over `target`, with at least two canvas pixels to spare for the filter:
// `source` in pixels of the photo as shown, `part` where it is drawn, and `drawn` the
// pixel size it needs there (smaller than `source` when the photo is shrunk).
struct VisiblePiece {
  QRect source;
  QRectF part;
  QSize drawn;
};

std::optional<VisiblePiece> visiblePiece(const QImage& canvas, QSize shown, const QRectF& target) {
  if (!std::isfinite(target.x()) || !std::isfinite(target.y()) || !std::isfinite(target.width()) ||
      !std::isfinite(target.height()) || target.width() <= 0.0 || target.height() <= 0.0 || shown.isEmpty())
    return std::nullopt;
  const double kx = target.width() / shown.width();
  const double ky = target.height() / shown.height();
  const QRectF visible = target.intersected(QRectF(canvas.rect()));
  if (visible.isEmpty()) return std::nullopt;

  const double marginX = std::max(2.0, std::ceil(2.0 / kx));
  const double marginY = std::max(2.0, std::ceil(2.0 / ky));
  const int left = std::max(0, static_cast<int>(std::floor((visible.left() - target.left()) / kx - marginX)));
  const int top = std::max(0, static_cast<int>(std::floor((visible.top() - target.top()) / ky - marginY)));
  const int right = std::min(shown.width(), static_cast<int>(std::ceil((visible.right() - target.left()) / kx + marginX)));
  const int bottom = std::min(shown.height(), static_cast<int>(std::ceil((visible.bottom() - target.top()) / ky + marginY)));
  if (right <= left || bottom <= top) return std::nullopt;
  VisiblePiece piece;
  piece.source = QRect(left, top, right - left, bottom - top);
  piece.part = QRectF(target.left() + left * kx, target.top() + top * ky, piece.source.width() * kx,
                      piece.source.height() * ky);
  const int sw = static_cast<int>(std::ceil(piece.part.width()));
  const int sh = static_cast<int>(std::ceil(piece.part.height()));
  const bool shrunk = sw > 0 && sh > 0 && sw < piece.source.width() && sh < piece.source.height();
  piece.drawn = shrunk ? QSize(sw, sh) : piece.source.size();
  return piece;
}

// A size as stored for the size as shown, and the other way round.
QSize turned(QSize size, ImageOrientation o) { return imageOrientationIsQuarterTurn(o) ? size.transposed() : size; }

// Draws a piece of a photo (in the photo's stored orientation, already at its drawn
// size) where it lands on the canvas.
void drawPiece(QImage& canvas, const QImage& piece, ImageOrientation orientation, const QRectF& part) {
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipRect(canvas.rect());
  painter.drawImage(part, Image(piece, orientation).uprightBitmap());
}

// Draws the photo, orientation applied, over target, clipped to the canvas. Only the
// part that lands on the canvas is read. A large shrink goes through Qt's
// area-averaging scaler first, so that the result does not alias; it is done before
// the orientation is applied, on the smaller picture.
void drawPhoto(QImage& canvas, const Image& photo, const QRectF& target) {
  if (photo.isNull()) return;
  const QImage& bitmap = photo.bitmap();
  const QSize shown = turned(bitmap.size(), photo.orientation());
  const std::optional<VisiblePiece> v = visiblePiece(canvas, shown, target);
  if (!v) return;
  QImage piece = regionView(bitmap, bitmapRectShownAs(v->source, photo.orientation(), bitmap.size()));
  if (v->drawn != v->source.size())
    piece = piece.scaled(turned(v->drawn, photo.orientation()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  drawPiece(canvas, piece, photo.orientation(), v->part);
}

// The same from a photo file: only the visible part is decoded, at the size it is
// drawn (reduced in the decoder for a JPEG).
bool drawPhoto(QImage& canvas, const PhotoFile& photo, const QRectF& target) {
  const std::optional<VisiblePiece> v = visiblePiece(canvas, turned(photo.storedSize(), photo.orientation()), target);
  if (!v) return true;
  const QRect region = bitmapRectShownAs(v->source, photo.orientation(), photo.storedSize());
  const ImageLoadResult piece = photo.decode(region, turned(v->drawn, photo.orientation()));
  if (!piece.ok()) {
    Log::write(QStringLiteral("FaceDetector: %1").arg(piece.error));
    return false;
  }
  drawPiece(canvas, piece.image.bitmap(), photo.orientation(), v->part);
  return true;
}

bool usesTabletLayout() { return DeviceProfile::current().isTablet(); }

Image thumbnailOf(RectF face, const Image& photo) {
  QImage canvas(kThumbnailSide, kThumbnailSide, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  // A face without width has no scale: its thumbnail stays empty.
  if (photo.isNull() || !face.isFinite() || face.width() <= 0.0f) return Image(canvas);
  const float k = static_cast<float>(kThumbnailSide) / face.width();
  const SizeF shown = ImageUtils::getImagePixelSize(photo);
  drawPhoto(canvas, photo, QRectF(-face.x() * k, -face.y() * k, shown.width * k, shown.height * k));
  return Image(canvas);
}

// The same from a photo file: only the face's part is decoded, at the thumbnail's size.
Image thumbnailOf(RectF face, const PhotoFile& photo) {
  QImage canvas(kThumbnailSide, kThumbnailSide, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  if (!face.isFinite() || face.width() <= 0.0f) return Image(canvas);
  const float k = static_cast<float>(kThumbnailSide) / face.width();
  const SizeF shown = photo.shownSize();
  drawPhoto(canvas, photo, QRectF(-face.x() * k, -face.y() * k, shown.width * k, shown.height * k));
  return Image(canvas);
}

// A feature point as a fraction of the face rectangle R (photo pixels, top left).
PointF fractionOf(const std::optional<PointF>& p, RectF r, float s, float photoHeight) {
  if (!p || r.width() == 0.0f || r.height() == 0.0f) return PointF();
  return PointF((p->x / s - r.x()) / r.width(), (photoHeight - p->y / s - r.y()) / r.height());
}
}  // namespace

std::shared_ptr<FaceDetector> FaceDetector::create() {
  return create(DlibFaceFinder::shared());
}

std::shared_ptr<FaceDetector> FaceDetector::create(std::shared_ptr<FaceFinder> finder) {
  return std::shared_ptr<FaceDetector>(new FaceDetector(std::move(finder)));
}

FaceDetector::FaceDetector(std::shared_ptr<FaceFinder> finder) : finder_(std::move(finder)) {}

void FaceDetector::setDelegate(FaceDetectorDelegate* delegate) {
  delegate_ = delegate;
  delegateLifetime_ = delegate ? delegate->delegateLifetime() : std::weak_ptr<void>();
}

namespace {

// `stored` reduced to fit a square of `side`, its shape kept; as it is when it fits.
QSize fittedSize(QSize stored, float side) {
  const float w = static_cast<float>(stored.width());
  const float h = static_cast<float>(stored.height());
  if (!(w > 0.0f) || !(h > 0.0f)) return QSize();
  float nw = w, nh = h;
  if (w > side || h > side) {
    const float a = w / h;
    if (a > 1.0f) {
      nw = side;
      nh = side / a;
    } else {
      nw = side * a;
      nh = side;
    }
  }
  // Rounded, not truncated: 320 / (3264 / 2448) is 239.99998 in floats.
  return QSize(std::max(1, static_cast<int>(std::lround(nw))), std::max(1, static_cast<int>(std::lround(nh))));
}

// The copy for a second look (as stored, not yet turned upright): from the file when
// there is one, else from the picture given when it is larger than the detection copy;
// null when neither has more pixels than the detection copy.
Image secondLookCopy(const Image& image, QSize photoStoredSize, const PhotoFile* file, QSize copySize) {
  const QSize wanted = fittedSize(photoStoredSize, kSecondLookSide);
  if (wanted.width() <= copySize.width() && wanted.height() <= copySize.height()) return Image();
  if (file) {
    const ImageLoadResult decoded = file->decode(QRect(), wanted);
    if (!decoded.ok()) {
      Log::write(QStringLiteral("face detection: no second look (%1)").arg(decoded.error));
      return Image();
    }
    return decoded.image;
  }
  const QImage& bitmap = image.bitmap();
  if (bitmap.width() <= copySize.width()) return Image();
  if (bitmap.width() <= wanted.width()) return image;
  return Image(bitmap.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), image.orientation());
}

}  // namespace

QSize FaceDetector::detectionCopySize(QSize storedSize) { return fittedSize(storedSize, kDetectionSide); }

void FaceDetector::detectFacesInImage(const Image& image) { detectFacesInImage(image, image.bitmap().size()); }

void FaceDetector::detectFacesInImage(const Image& image, QSize photoStoredSize) {
  if (!finder_) {
    useOpenCv_ = true;
    report({});
    return;
  }
  BackgroundThreads::start(
      [self = shared_from_this(), image, photoStoredSize] { self->runDetection(image, photoStoredSize, nullptr); });
}

void FaceDetector::detectFacesInPhoto(const Image& detectionCopy, std::shared_ptr<const PhotoFile> photo) {
  if (!finder_ || !photo) {
    useOpenCv_ = !finder_;
    report({});
    return;
  }
  BackgroundThreads::start([self = shared_from_this(), detectionCopy, photo] {
    self->runDetection(detectionCopy, photo->storedSize(), photo);
  });
}

void FaceDetector::runDetection(const Image& image, QSize photoStoredSize, std::shared_ptr<const PhotoFile> photoFile) {
  if (image.isNull() || photoStoredSize.isEmpty()) {
    report({});
    return;
  }
  if (!isKnownOrientation(image.orientation())) {
    // Reported as "no face" rather than thrown: nothing on this thread could catch it.
    Log::write(QStringLiteral("Invalid image orientation"));
    report({});
    return;
  }

  // Detection copy: upright, longer side at most 320 pixels.
  const QImage& bitmap = image.bitmap();
  const QSize copySize = detectionCopySize(photoStoredSize);
  float s = static_cast<float>(copySize.width()) / static_cast<float>(photoStoredSize.width());
  scaleRatio_.store(s);
  const QImage small =
      bitmap.size() == copySize ? bitmap : bitmap.scaled(copySize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage copy = Image(small, image.orientation()).uprightBitmap();

  std::optional<std::vector<FaceFeature>> features = finder_->featuresInImage(copy);
  if (!features) {
    Log::write(QStringLiteral(">>>>>> CIDetector Problem -> openCv not available anymore"));
    report({});
    return;
  }
  if (features->empty()) {
    const Image larger = secondLookCopy(image, photoStoredSize, photoFile.get(), copySize);
    if (!larger.isNull()) {
      features = finder_->featuresInLargerImage(larger.uprightBitmap());
      if (features && !features->empty()) {
        s = static_cast<float>(larger.bitmap().width()) / static_cast<float>(photoStoredSize.width());
        scaleRatio_.store(s);
        Log::write(QStringLiteral("face detection: %1 found on a second look at %2 x %3 pixels")
                       .arg(features->size())
                       .arg(larger.bitmap().width())
                       .arg(larger.bitmap().height()));
      }
    }
  }
  if (!features || features->empty()) {
    report({});
    return;
  }

  const SizeF photo = imageOrientationIsQuarterTurn(image.orientation())
                          ? SizeF(static_cast<float>(photoStoredSize.height()), static_cast<float>(photoStoredSize.width()))
                          : SizeF(static_cast<float>(photoStoredSize.width()), static_cast<float>(photoStoredSize.height()));
  const float photoHeight = photo.height;
  // Thumbnails come from the picture given, which may be a reduced copy of the photo.
  const float k = ImageUtils::getImagePixelSize(image).width / photo.width;
  std::vector<FaceInfo> infos;
  infos.reserve(features->size());
  for (const FaceFeature& f : *features) {
    FaceInfo info;
    const RectF& b = f.bounds;
    info.bounds = RectF(b.x() / s, photoHeight - b.y() / s - b.height() / s, b.width() / s, b.height() / s);
    info.leftEyePos = fractionOf(f.leftEyePosition, info.bounds, s, photoHeight);
    info.rightEyePos = fractionOf(f.rightEyePosition, info.bounds, s, photoHeight);
    info.mouthPos = fractionOf(f.mouthPosition, info.bounds, s, photoHeight);
    info.leftEarPos = fractionOf(f.leftEarPosition, info.bounds, s, photoHeight);
    info.rightEarPos = fractionOf(f.rightEarPosition, info.bounds, s, photoHeight);
    const RectF& r = info.bounds;
    // Thumbnails are shown only to choose among several faces: a lone face's comes
    // from the detection copy rather than another pass over a large file.
    info.thumbnail = photoFile && features->size() > 1
                         ? thumbnailOf(r, *photoFile)
                         : thumbnailOf(RectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k), image);
    infos.push_back(std::move(info));
  }
  report(std::move(infos));
}

void FaceDetector::report(std::vector<FaceInfo> infos) {
  // The detection thread waits here, so the delegate may read facesInfos and drop the
  // detector during the callback.
  MainThread::postAndWait([this, &infos] {
    const bool found = !infos.empty();
    if (found) facesInfos_ = std::move(infos);
    FaceDetectorDelegate* d = delegate_;
    if (d == nullptr || delegateLifetime_.expired()) return;
    if (!found) {
      d->faceDetectorDidNotFindFaces();
      return;
    }
    FaceDetectorFaces faces;
    faces.faceDetector = shared_from_this();
    for (const FaceInfo& info : facesInfos_) faces.faces.push_back(info.bounds);
    d->faceDetectorDidFindFaces(faces);
  });
}

RectF FaceDetector::getCenteredFaceInFaces(const std::vector<RectF>& faces, SizeF imageSize) {
  RectF best = RectF::null();
  float bestDistance = std::numeric_limits<float>::infinity();
  const PointF centre(imageSize.width / 2.0f, imageSize.height / 2.0f);
  for (const RectF& r : faces) {
    const float dx = r.midX() - centre.x;
    const float dy = r.midY() - centre.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (best.isNull() || d < bestDistance) {
      best = r;
      bestDistance = d;
    }
  }
  return best;
}

namespace {
// Where the photo goes on the working canvas so that the face sits centred and scaled
// (the canvas filled whatever the face), and the face's rectangle inside the canvas.
struct CropPlan {
  SizeF canvas;
  QRectF target;
  RectF face;
};

CropPlan planCrop(SizeF I, RectF withFace) {
  const SizeF S = ImageUtils::getImageSizeForThisScreen();
  const bool tablet = usesTabletLayout();
  const float f = tablet ? 0.6f : 0.7f;
  const float g = tablet ? 0.52f : 0.48f;
  const float x = withFace.x(), y = withFace.y(), w = withFace.width(), h = withFace.height();

  // A face without width gives no scale of its own; the cover scale below takes over.
  float t = (w > 0.0f && std::isfinite(w)) ? S.width * f / w : 0.0f;
  float u = I.width * t, v = I.height * t;
  if (u < S.width) {
    t = S.width / I.width;
    u = S.width;
    v = I.height * t;
  }
  if (v < S.height) {
    t = S.height / I.height;
    v = S.height;
    u = I.width * t;
  }
  float x0 = S.width / 2.0f - (x + w / 2.0f) * t;
  float y0 = S.height * g - (y + h / 2.0f) * t;
  if (x0 > 0.0f) x0 = 0.0f;
  if (x0 + u < S.width) x0 = S.width - u;
  if (y0 > 0.0f) y0 = 0.0f;
  if (y0 + v < S.height) y0 = S.height - v;
  return {S, QRectF(x0, y0, u, v), RectF(x0 + x * t, y0 + y * t, w * t, h * t)};
}
}  // namespace

FaceDetector::Cropped FaceDetector::croppedAroundFace(const Image& image, RectF withFace) {
  if (image.isNull()) return {};
  const CropPlan plan = planCrop(ImageUtils::getImagePixelSize(image), withFace);
  QImage canvas = newCanvas(plan.canvas);
  drawPhoto(canvas, image, plan.target);
  return {Image(canvas), plan.face};
}

FaceDetector::Cropped FaceDetector::croppedAroundFace(const PhotoFile& photo, RectF withFace) {
  const CropPlan plan = planCrop(photo.shownSize(), withFace);
  QImage canvas = newCanvas(plan.canvas);
  if (!drawPhoto(canvas, photo, plan.target)) return {};
  return {Image(canvas), plan.face};
}

Image FaceDetector::getCroppedImage(const Image& image, RectF withFace) {
  const Cropped cropped = croppedAroundFace(image, withFace);
  if (!cropped.image.isNull()) ChoicesManager::sharedManager().setFaceRect(cropped.faceRect);
  return cropped.image;
}

Image FaceDetector::getCroppedImage(const PhotoFile& photo, RectF withFace) {
  const Cropped cropped = croppedAroundFace(photo, withFace);
  if (!cropped.image.isNull()) ChoicesManager::sharedManager().setFaceRect(cropped.faceRect);
  return cropped.image;
}

namespace {
// Where a photo of size I goes on the working canvas as a centre crop that fills it.
QRectF noFaceTarget(SizeF S, SizeF I) {
  float dw, dh;
  if (I.height / I.width < S.height / S.width) {
    dh = S.height;
    dw = S.height * I.width / I.height;
  } else {
    dw = S.width;
    dh = S.width * I.height / I.width;
  }
  return QRectF((S.width - dw) / 2.0f, (S.height - dh) / 2.0f, dw, dh);
}
}  // namespace

Image FaceDetector::getCroppedImageWithNoFaces(const Image& image) {
  if (image.isNull()) return Image();
  const SizeF S = ImageUtils::getImageSizeForThisScreen();
  QImage canvas = newCanvas(S);
  drawPhoto(canvas, image, noFaceTarget(S, ImageUtils::getImagePixelSize(image)));
  return Image(canvas);
}

Image FaceDetector::getCroppedImageWithNoFaces(const PhotoFile& photo) {
  const SizeF S = ImageUtils::getImageSizeForThisScreen();
  QImage canvas = newCanvas(S);
  if (!drawPhoto(canvas, photo, noFaceTarget(S, photo.shownSize()))) return Image();
  return Image(canvas);
}

Image FaceDetector::getThumbnailOfFace(RectF face, const Image& inImage) {
  return thumbnailOf(face, inImage);
}
