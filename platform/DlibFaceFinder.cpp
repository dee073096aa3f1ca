#include "platform/DlibFaceFinder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/revision.h>
#include <future>
#include <mutex>
#include <sstream>

#include "platform/FaceShapeModel.h"
#include "platform/Log.h"

namespace {
// The HOG detector's window is 80 pixels wide: smaller faces are only found on an
// enlarged copy. Two doublings reach faces of about 20 pixels.
constexpr int kMaxDoublings = 2;

// 68-point layout: 0-16 the jaw line from ear to ear, 36-41 and 42-47 the two eyes,
// 48-67 the mouth.
PointF meanOf(const dlib::full_object_detection& shape, unsigned from, unsigned to) {
  double x = 0, y = 0;
  for (unsigned i = from; i <= to; ++i) {
    x += shape.part(i).x();
    y += shape.part(i).y();
  }
  const double n = to - from + 1;
  return PointF(static_cast<float>(x / n), static_cast<float>(y / n));
}

// dlib's matrix products go to OpenBLAS, which starts a thread per core as it is
// loaded, before main(); each spins, yielding, for about a tenth of a second after its
// last piece of work, which costs a core apiece on a quiet machine and a storm of
// context switches on a busy one. The products of a face detection are small: one
// thread does them, and the pool stops as soon as the program's own initialisers run,
// unless the user chose a number of threads.
__attribute__((constructor)) void useOneBlasThread() {
  for (const char* chosen : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"})
    if (std::getenv(chosen) != nullptr) return;
  using SetThreads = void (*)(int);
  using Shutdown = int (*)();
  const auto setThreads = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
  const auto shutdown = reinterpret_cast<Shutdown>(dlsym(RTLD_DEFAULT, "blas_thread_shutdown_"));
  if (!setThreads || !shutdown) return;
  setThreads(1);
  shutdown();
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
// beside it is unpacked once into the cache folder (or a temporary one without).
QString resolveModelFile(const QString& path, const QString& cacheFolder) {
  if (QFileInfo(path).isFile()) return path;
  const QString compressed = path + QStringLiteral(".bz2");
  if (!QFileInfo(compressed).isFile()) return QString();
  const QString cacheDir = cacheFolder.isEmpty() ? QDir::tempPath() : cacheFolder;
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

// --- The cache file -------------------------------------------------------------
// A fixed header, then the detector in dlib's serialisation (small and quick to read
// back) and, 8-byte aligned, the shape model's own layout (FaceShapeModel). It stands
// for one model file, recognised by path, size and modification time, and for the
// dlib version that made it; a checksum over everything after the header catches a
// damaged file.
struct CacheHeader {
  char magic[8];
  uint32_t headerBytes;
  uint32_t dlibVersion;
  uint64_t sourceSize;
  int64_t sourceMtimeMs;
  uint64_t sourcePathHash;
  uint64_t detectorBytes;
  uint64_t shapeBytes;
  uint64_t checksum;
};
static_assert(sizeof(CacheHeader) == 64);
constexpr char kCacheMagic[8] = {'T', 'V', 'K', 'F', 'A', 'C', 'E', '1'};
constexpr uint32_t kDlibVersion = DLIB_MAJOR_VERSION * 10000 + DLIB_MINOR_VERSION * 100 + DLIB_PATCH_VERSION;

uint64_t align8(uint64_t n) { return (n + 7) & ~uint64_t(7); }

// Four independent multiply-xor lanes, so that hashing a 70 MB model runs at memory
// speed; it guards against damage, not against tampering. Fed in pieces whose sizes
// are multiples of 32 bytes (all but the last), it gives what one call over the whole
// would give.
class Checksum {
 public:
  void add(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
      for (int l = 0; l < 4; ++l) {
        uint64_t w;
        std::memcpy(&w, p + i + 8 * l, 8);
        lane_[l] = (lane_[l] ^ w) * kMul;
        lane_[l] ^= lane_[l] >> 29;
      }
    }
    tail_ = p + i;
    tailLength_ = n - i;
    total_ += n;
  }
  uint64_t value() const {
    uint64_t h = total_;
    for (uint64_t v : lane_) h = (h ^ v) * kMul;
    for (std::size_t i = 0; i < tailLength_; ++i) h = (h ^ static_cast<unsigned char>(tail_[i])) * kMul;
    return h ^ (h >> 32);
  }

 private:
  static constexpr uint64_t kMul = 0x9fb21c651e98df25ull;
  uint64_t lane_[4] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull, 0x27d4eb2f165667c5ull};
  uint64_t total_ = 0;
  const char* tail_ = nullptr;
  std::size_t tailLength_ = 0;
};

uint64_t checksum(const char* p, std::size_t n) {
  Checksum sum;
  sum.add(p, n);
  return sum.value();
}

struct SourceStamp {
  uint64_t size = 0;
  int64_t mtimeMs = 0;
  uint64_t pathHash = 0;
};

SourceStamp stampOf(const QString& file) {
  const QFileInfo info(file);
  const QByteArray path = QFile::encodeName(info.absoluteFilePath());
  return {static_cast<uint64_t>(info.size()), info.lastModified().toMSecsSinceEpoch(),
          checksum(path.constData(), static_cast<std::size_t>(path.size()))};
}

QString cacheFileFor(const QString& modelFile, const QString& cacheFolder) {
  if (cacheFolder.isEmpty()) return QString();
  return cacheFolder + QLatin1Char('/') + QFileInfo(modelFile).completeBaseName() + QStringLiteral(".tarvek-model");
}

// A file opened for reading, closed when it goes.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const QString& path) : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int fd() const { return fd_; }
  uint64_t size() const {
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  bool read(char* out, uint64_t n, uint64_t at) const {
    while (n > 0) {
      const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got;
      n -= static_cast<uint64_t>(got);
      at += static_cast<uint64_t>(got);
    }
    return true;
  }
  // The checksum of a part of the file, read a piece at a time: checking the model
  // never holds all of it in memory.
  bool checksumOf(uint64_t at, uint64_t n, uint64_t* value) const {
    constexpr uint64_t kPiece = 1 << 20;
    std::vector<char> piece(kPiece);
    Checksum sum;
    for (uint64_t done = 0; done < n; done += kPiece) {
      const uint64_t length = std::min(kPiece, n - done);
      if (!read(piece.data(), length, at + done)) return false;
      sum.add(piece.data(), length);
    }
    // The last piece's tail is still in the buffer.
    *value = sum.value();
    return true;
  }

 private:
  int fd_;
};
}  // namespace

struct DlibFaceFinder::Models {
  QString modelPath;
  QString cacheFolder;
  std::once_flag started;
  std::shared_future<bool> loaded;
  std::future<void> work;  // the load, then the writing of a new cache file
  bool fromCache = false;
  std::mutex detectMutex;  // dlib's detector keeps scratch state between calls
  dlib::frontal_face_detector detector;
  std::shared_ptr<const FaceShapeModel> shape;

  // Fulfils ready as soon as the models can be used; a new cache file is written
  // after that, off the detections' path.
  void load(std::promise<bool>& ready) {
    const QString file = resolveModelFile(modelPath, cacheFolder);
    if (file.isEmpty()) {
      Log::write(QStringLiteral("face detection: model file %1 not found; no face will be found").arg(modelPath));
      ready.set_value(false);
      return;
    }
    const SourceStamp stamp = stampOf(file);
    const QString cacheFile = cacheFileFor(file, cacheFolder);
    if (!cacheFile.isEmpty() && QFileInfo::exists(cacheFile)) {
      QString why;
      if (readCache(cacheFile, stamp, &why)) {
        fromCache = true;
        ready.set_value(true);
        return;
      }
      Log::write(QStringLiteral("face detection: model cache %1 not used (%2); reading %3").arg(cacheFile, why, file));
    }

    // dlib builds the detector from data compiled into it, which takes as long as
    // reading the shape model: both at once.
    auto building = std::async(std::launch::async, [] { return dlib::get_frontal_face_detector(); });
    QString error;
    shape = FaceShapeModel::fromDlibFile(file, &error);
    detector = building.get();
    if (!shape) {
      Log::write(QStringLiteral("face detection: cannot read model %1 (%2); no face will be found").arg(file, error));
      ready.set_value(false);
      return;
    }
    if (shape->num_parts() != 68) {
      Log::write(QStringLiteral("face detection: %1 is not a 68-point model; no face will be found").arg(file));
      shape.reset();
      ready.set_value(false);
      return;
    }
    if (cacheFile.isEmpty()) {
      ready.set_value(true);
      return;
    }
    // Serialised before any detection can touch the detector's scratch state.
    std::ostringstream serialised;
    dlib::serialize(detector, serialised);
    const std::shared_ptr<const FaceShapeModel> model = shape;
    ready.set_value(true);
    writeCache(cacheFile, stamp, serialised.str(), *model);
  }

  bool readCache(const QString& path, const SourceStamp& stamp, QString* why) {
    const ReadOnlyFile file(path);
    if (file.fd() < 0) {
      *why = QString::fromLocal8Bit(std::strerror(errno));
      return false;
    }
    const uint64_t size = file.size();
    CacheHeader h;
    if (size < sizeof h || !file.read(reinterpret_cast<char*>(&h), sizeof h, 0)) {
      *why = QStringLiteral("too short");
      return false;
    }
    if (std::memcmp(h.magic, kCacheMagic, sizeof h.magic) != 0 || h.headerBytes != sizeof h) {
      *why = QStringLiteral("not a model cache");
      return false;
    }
    if (h.dlibVersion != kDlibVersion || h.sourceSize != stamp.size || h.sourceMtimeMs != stamp.mtimeMs ||
        h.sourcePathHash != stamp.pathHash) {
      *why = QStringLiteral("made for another model file or dlib version");
      return false;
    }
    const uint64_t payload = size - sizeof h;
    if (h.detectorBytes > payload || h.shapeBytes > payload ||
        align8(h.detectorBytes) + h.shapeBytes != payload) {
      *why = QStringLiteral("wrong length");
      return false;
    }
    uint64_t sum = 0;
    if (!file.checksumOf(sizeof h, payload, &sum) || sum != h.checksum) {
      *why = QStringLiteral("checksum mismatch");
      return false;
    }
    std::string detectorBytes(h.detectorBytes, '\0');
    if (!file.read(detectorBytes.data(), h.detectorBytes, sizeof h)) {
      *why = QStringLiteral("too short");
      return false;
    }
    try {
      std::istringstream in(std::move(detectorBytes));
      dlib::deserialize(detector, in);
    } catch (const std::exception& e) {
      *why = QString::fromLocal8Bit(e.what()).trimmed();
      return false;
    }
    QString error;
    shape = FaceShapeModel::fromFile(file.fd(), sizeof h + align8(h.detectorBytes), h.shapeBytes, &error);
    if (!shape || shape->num_parts() != 68) {
      *why = shape ? QStringLiteral("not a 68-point model") : error;
      shape.reset();
      return false;
    }
    return true;
  }

  // A failure here costs only speed on the next run: logged, never fatal.
  void writeCache(const QString& path, const SourceStamp& stamp, const std::string& detectorBytes,
                  const FaceShapeModel& model) {
    const std::string padding(align8(detectorBytes.size()) - detectorBytes.size(), '\0');

    CacheHeader h{};
    std::memcpy(h.magic, kCacheMagic, sizeof h.magic);
    h.headerBytes = sizeof h;
    h.dlibVersion = kDlibVersion;
    h.sourceSize = stamp.size;
    h.sourceMtimeMs = stamp.mtimeMs;
    h.sourcePathHash = stamp.pathHash;
    h.detectorBytes = detectorBytes.size();
    h.shapeBytes = model.size();
    QByteArray body;
    body.reserve(static_cast<qsizetype>(align8(detectorBytes.size()) + model.size()));
    body.append(detectorBytes.data(), static_cast<qsizetype>(detectorBytes.size()));
    body.append(padding.data(), static_cast<qsizetype>(padding.size()));
    body.append(model.data(), static_cast<qsizetype>(model.size()));
    h.checksum = checksum(body.constData(), static_cast<std::size_t>(body.size()));

    QDir().mkpath(cacheFolder);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(reinterpret_cast<const char*>(&h), sizeof h) != sizeof h ||
        out.write(body) != body.size() || !out.commit()) {
      Log::write(QStringLiteral("face detection: cannot store the model cache %1 (%2)").arg(path, out.errorString()));
    }
  }
};

QString DlibFaceFinder::defaultModelPath() {
  return QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
}

QString DlibFaceFinder::defaultCacheFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tarvek");
}

std::shared_ptr<DlibFaceFinder> DlibFaceFinder::shared() {
  // Never destroyed: a detection thread may still use it while the process exits.
  static auto* instance =
      new std::shared_ptr<DlibFaceFinder>(std::make_shared<DlibFaceFinder>(defaultModelPath(), defaultCacheFolder()));
  return *instance;
}

DlibFaceFinder::DlibFaceFinder(QString modelPath, QString cacheFolder) : m_(std::make_unique<Models>()) {
  m_->modelPath = std::move(modelPath);
  m_->cacheFolder = std::move(cacheFolder);
}

DlibFaceFinder::~DlibFaceFinder() { waitUntilIdle(); }

void DlibFaceFinder::startLoading() {
  std::call_once(m_->started, [this] {
    auto ready = std::make_shared<std::promise<bool>>();
    m_->loaded = ready->get_future().share();
    m_->work = std::async(std::launch::async, [m = m_.get(), ready] { m->load(*ready); });
  });
}

void DlibFaceFinder::waitUntilIdle() {
  if (m_->work.valid()) m_->work.wait();
}

bool DlibFaceFinder::waitUntilLoaded() {
  startLoading();
  return m_->loaded.get();
}

bool DlibFaceFinder::loadedFromCache() const {
  return m_->loaded.valid() && m_->loaded.get() && m_->fromCache;
}

std::optional<std::vector<FaceFeature>> DlibFaceFinder::featuresInImage(const QImage& upright) {
  std::vector<FaceFeature> features;
  if (upright.isNull() || !waitUntilLoaded()) return features;
  for (int doublings = 0; doublings <= kMaxDoublings && features.empty(); ++doublings)
    features = featuresAtScale(upright, 1 << doublings);
  return features;
}

std::optional<std::vector<FaceFeature>> DlibFaceFinder::featuresInLiveImage(const QImage& upright) {
  if (upright.isNull() || !waitUntilLoaded()) return std::vector<FaceFeature>();
  return featuresAtScale(upright, 1);
}

std::optional<std::vector<FaceFeature>> DlibFaceFinder::featuresInLargerImage(const QImage& upright) {
  return featuresInLiveImage(upright);
}

std::vector<FaceFeature> DlibFaceFinder::featuresAtScale(const QImage& upright, int factor) {
  std::vector<FaceFeature> features;
  std::lock_guard<std::mutex> lock(m_->detectMutex);
  const float copyHeight = static_cast<float>(upright.height());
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
    const dlib::full_object_detection shape = m_->shape->predict(gray, r);
    if (shape.num_parts() == 68) {
      PointF a = meanOf(shape, 36, 41);
      PointF b = meanOf(shape, 42, 47);
      if (b.x < a.x) std::swap(a, b);
      f.leftEyePosition = flip(a);
      f.rightEyePosition = flip(b);
      f.mouthPosition = flip(meanOf(shape, 48, 67));
      // The jaw line's second point from each end (1 and 15), beside the ear.
      PointF c = meanOf(shape, 1, 1), d = meanOf(shape, 15, 15);
      if (d.x < c.x) std::swap(c, d);
      f.leftEarPosition = flip(c);
      f.rightEarPosition = flip(d);
    }
    features.push_back(f);
  }
  return features;
}
