#include "platform/DlibFaceFinder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <future>
#include <mutex>

#include "platform/Log.h"

namespace {
// The HOG detector's window is 80 pixels wide: smaller faces are only found on an
// enlarged copy. Two doublings reach faces of about 20 pixels.
constexpr int kMaxDoublings = 2;

// 68-point layout: 36-41 and 42-47 are the two eyes, 48-67 the mouth.
PointF meanOf(const dlib::full_object_detection& shape, unsigned from, unsigned to) {
  double x = 0, y = 0;
  for (unsigned i = from; i <= to; ++i) {
    x += shape.part(i).x();
    y += shape.part(i).y();
  }
  const double n = to - from + 1;
  return PointF(static_cast<float>(x / n), static_cast<float>(y / n));
}

dlib::array2d<unsigned char> toGray(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  dlib::array2d<unsigned char> out(gray.height(), gray.width());
  for (int y = 0; y < gray.height(); ++y) {
    const uchar* row = gray.constScanLine(y);
    std::copy(row, row + gray.width(), &out[y][0]);
  }
  return out;
}

// The model as a plain file: Debian ships it uncompressed, but a compressed copy
// beside it is unpacked once into the user's cache folder.
QString resolveModelFile(const QString& path) {
  if (QFileInfo(path).isFile()) return path;
  const QString compressed = path + QStringLiteral(".bz2");
  if (!QFileInfo(compressed).isFile()) return QString();
  const QString cacheDir =
      QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tarvek");
  const QString cached = cacheDir + QLatin1Char('/') + QFileInfo(path).fileName();
  if (QFileInfo(cached).isFile()) return cached;
  QDir().mkpath(cacheDir);
  QProcess unpack;
  unpack.start(QStringLiteral("bzip2"), {QStringLiteral("-dc"), compressed});
  QSaveFile out(cached);
  if (!unpack.waitForStarted() || !out.open(QIODevice::WriteOnly)) return QString();
  while (unpack.waitForReadyRead(-1)) out.write(unpack.readAllStandardOutput());
  unpack.waitForFinished(-1);
  out.write(unpack.readAllStandardOutput());
  if (unpack.exitStatus() != QProcess::NormalExit || unpack.exitCode() != 0) {
    out.cancelWriting();
    return QString();
  }
  return out.commit() ? cached : QString();
}
}  // namespace

struct DlibFaceFinder::Models {
  QString modelPath;
  std::once_flag started;
  std::shared_future<bool> loaded;
  std::mutex detectMutex;  // dlib's detector keeps scratch state between calls
  dlib::frontal_face_detector detector;
  dlib::shape_predictor predictor;

  bool load() {
    const QString file = resolveModelFile(modelPath);
    if (file.isEmpty()) {
      Log::write(QStringLiteral("face detection: model file %1 not found; no face will be found").arg(modelPath));
      return false;
    }
    try {
      detector = dlib::get_frontal_face_detector();
      dlib::deserialize(QFile::encodeName(file).toStdString()) >> predictor;
    } catch (const std::exception& e) {
      Log::write(QStringLiteral("face detection: cannot read model %1 (%2); no face will be found")
                     .arg(file, QString::fromLocal8Bit(e.what())));
      return false;
    }
    if (predictor.num_parts() != 68) {
      Log::write(QStringLiteral("face detection: %1 is not a 68-point model; no face will be found").arg(file));
      return false;
    }
    return true;
  }
};

QString DlibFaceFinder::defaultModelPath() {
  return QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
}

std::shared_ptr<DlibFaceFinder> DlibFaceFinder::shared() {
  // Never destroyed: a detection thread may still use it while the process exits.
  static auto* instance = new std::shared_ptr<DlibFaceFinder>(std::make_shared<DlibFaceFinder>(defaultModelPath()));
  return *instance;
}

DlibFaceFinder::DlibFaceFinder(QString modelPath) : m_(std::make_unique<Models>()) {
  m_->modelPath = std::move(modelPath);
}

DlibFaceFinder::~DlibFaceFinder() {
  if (m_->loaded.valid()) m_->loaded.wait();
}

void DlibFaceFinder::startLoading() {
  std::call_once(m_->started, [this] {
    m_->loaded = std::async(std::launch::async, [m = m_.get()] { return m->load(); }).share();
  });
}

bool DlibFaceFinder::waitUntilLoaded() {
  startLoading();
  return m_->loaded.get();
}

std::optional<std::vector<FaceFeature>> DlibFaceFinder::featuresInImage(const QImage& upright) {
  std::vector<FaceFeature> features;
  if (upright.isNull() || !waitUntilLoaded()) return features;

  std::lock_guard<std::mutex> lock(m_->detectMutex);
  const float copyHeight = static_cast<float>(upright.height());
  for (int doublings = 0; doublings <= kMaxDoublings && features.empty(); ++doublings) {
    const int factor = 1 << doublings;
    const QImage scaled = factor == 1 ? upright
                                      : upright.scaled(upright.width() * factor, upright.height() * factor,
                                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const dlib::array2d<unsigned char> gray = toGray(scaled);
    const std::vector<dlib::rectangle> faces = m_->detector(gray);
    const float k = 1.0f / static_cast<float>(factor);
    // dlib gives top-left origin; the caller expects the bottom-left frame of the copy.
    auto flip = [&](PointF p) { return PointF(p.x * k, copyHeight - p.y * k); };
    for (const dlib::rectangle& r : faces) {
      FaceFeature f;
      const float w = static_cast<float>(r.width()) * k;
      const float h = static_cast<float>(r.height()) * k;
      f.bounds = RectF(static_cast<float>(r.left()) * k, copyHeight - static_cast<float>(r.top()) * k - h, w, h);
      const dlib::full_object_detection shape = m_->predictor(gray, r);
      if (shape.num_parts() == 68) {
        PointF a = meanOf(shape, 36, 41);
        PointF b = meanOf(shape, 42, 47);
        if (b.x < a.x) std::swap(a, b);
        f.leftEyePosition = flip(a);
        f.rightEyePosition = flip(b);
        f.mouthPosition = flip(meanOf(shape, 48, 67));
      }
      features.push_back(f);
    }
  }
  return features;
}
