#include "platform/FaceShapeModel.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <dlib/image_processing/shape_predictor.h>
#include <fstream>

#include "platform/Log.h"

namespace {
// Layout, all 4-byte values in the machine's own order:
//   u32 magic, parts P, cascades C, trees per cascade T, splits per tree S, pixels per cascade N
//   f32 initial shape [2P]
//   u32 anchor part [C][N]; f32 delta [C][N][2]
//   split {u32 idx1, u32 idx2, f32 thresh} [C][T][S]
//   f32 leaf [C][T][S + 1][2P]
constexpr uint32_t kMagic = 0x4d535654;  // "TVSM"
constexpr std::size_t kHeaderWords = 6;
// Far above any dlib model; they keep every size product within 64 bits.
constexpr uint32_t kMaxParts = 1000, kMaxCascades = 100, kMaxTrees = 10000, kMaxSplits = 65535, kMaxPixels = 100000;

struct Dims {
  uint32_t parts, cascades, trees, splits, pixels;
  uint64_t shapeFloats() const { return 2ull * parts; }
  uint64_t leafBytes() const { return 4 * uint64_t(cascades) * trees * (splits + 1ull) * shapeFloats(); }
  uint64_t bytesBeforeLeaves() const { return bytes() - leafBytes(); }
  uint64_t bytes() const {
    const uint64_t cn = uint64_t(cascades) * pixels;
    const uint64_t ct = uint64_t(cascades) * trees;
    return 4 * kHeaderWords + 4 * shapeFloats() + 4 * cn + 8 * cn + 12 * ct * splits +
           4 * ct * (splits + 1ull) * shapeFloats();
  }
  bool plausible() const {
    return parts > 0 && parts <= kMaxParts && cascades > 0 && cascades <= kMaxCascades && trees > 0 &&
           trees <= kMaxTrees && splits <= kMaxSplits && ((splits + 1) & splits) == 0 && pixels > 0 &&
           pixels <= kMaxPixels;
  }
};

// Appends raw values to a block being written.
class Writer {
 public:
  explicit Writer(char* out) : p_(out) {}
  template <typename T>
  void put(T value) {
    std::memcpy(p_, &value, sizeof value);
    p_ += sizeof value;
  }
  void put(const float* values, std::size_t n) {
    std::memcpy(p_, values, n * sizeof(float));
    p_ += n * sizeof(float);
  }

 private:
  char* p_;
};
}  // namespace

std::shared_ptr<const FaceShapeModel> FaceShapeModel::fromDlibFile(const QString& path, QString* error) {
  // The fields of dlib::shape_predictor, read in its own order by dlib's own code.
  int version = 0;
  dlib::matrix<float, 0, 1> initial;
  std::vector<std::vector<dlib::impl::regression_tree>> forests;
  std::vector<std::vector<unsigned long>> anchors;
  std::vector<std::vector<dlib::vector<float, 2>>> deltas;
  try {
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    if (!in) {
      *error = QStringLiteral("cannot open %1").arg(path);
      return nullptr;
    }
    dlib::deserialize(version, in);
    if (version != 1) {
      *error = QStringLiteral("%1 is not a shape model of a known version").arg(path);
      return nullptr;
    }
    dlib::deserialize(initial, in);
    dlib::deserialize(forests, in);
    dlib::deserialize(anchors, in);
    dlib::deserialize(deltas, in);
  } catch (const std::exception& e) {
    *error = QString::fromLocal8Bit(e.what()).trimmed();
    return nullptr;
  }

  const auto unusual = [&] {
    *error = QStringLiteral("%1 is not a shape model of complete trees of one depth").arg(path);
    return nullptr;
  };
  if (initial.size() == 0 || initial.size() % 2 != 0 || forests.empty() || forests.front().empty() ||
      anchors.size() != forests.size() || deltas.size() != forests.size() || anchors.front().empty())
    return unusual();
  Dims d{static_cast<uint32_t>(initial.size() / 2), static_cast<uint32_t>(forests.size()),
         static_cast<uint32_t>(forests.front().size()), static_cast<uint32_t>(forests.front().front().splits.size()),
         static_cast<uint32_t>(anchors.front().size())};
  if (!d.plausible() || initial.size() / 2 != d.parts || forests.front().size() != d.trees ||
      anchors.front().size() != d.pixels)
    return unusual();
  for (std::size_t c = 0; c < forests.size(); ++c) {
    if (forests[c].size() != d.trees || anchors[c].size() != d.pixels || deltas[c].size() != d.pixels)
      return unusual();
    for (const dlib::impl::regression_tree& tree : forests[c]) {
      if (tree.splits.size() != d.splits || tree.leaf_values.size() != d.splits + 1ull) return unusual();
      for (const dlib::matrix<float, 0, 1>& leaf : tree.leaf_values)
        if (static_cast<uint64_t>(leaf.size()) != d.shapeFloats()) return unusual();
    }
  }

  QByteArray block(static_cast<qsizetype>(d.bytes()), Qt::Uninitialized);
  Writer w(block.data());
  for (uint32_t v : {kMagic, d.parts, d.cascades, d.trees, d.splits, d.pixels}) w.put(v);
  w.put(&initial(0), d.shapeFloats());
  for (const auto& cascade : anchors)
    for (unsigned long a : cascade) w.put(static_cast<uint32_t>(a));
  for (const auto& cascade : deltas)
    for (const dlib::vector<float, 2>& delta : cascade) {
      w.put(delta.x());
      w.put(delta.y());
    }
  for (const auto& forest : forests)
    for (const dlib::impl::regression_tree& tree : forest)
      for (const dlib::impl::split_feature& s : tree.splits) {
        w.put(static_cast<uint32_t>(s.idx1));
        w.put(static_cast<uint32_t>(s.idx2));
        w.put(s.thresh);
      }
  for (const auto& forest : forests)
    for (const dlib::impl::regression_tree& tree : forest)
      for (const dlib::matrix<float, 0, 1>& leaf : tree.leaf_values) w.put(&leaf(0), d.shapeFloats());

  auto owner = std::make_shared<const QByteArray>(std::move(block));
  return fromBytes(owner->constData(), static_cast<std::size_t>(owner->size()), owner, error);
}

std::shared_ptr<FaceShapeModel> FaceShapeModel::parse(const char* data, std::size_t available, std::size_t size,
                                                      QString* error) {
  const auto damaged = [&](const char* why) {
    *error = QStringLiteral("damaged shape model (%1)").arg(QLatin1String(why));
    return nullptr;
  };
  if (data == nullptr || available < 4 * kHeaderWords) return damaged("too short");
  if (reinterpret_cast<std::uintptr_t>(data) % alignof(float) != 0) return damaged("misaligned");
  const auto* words = reinterpret_cast<const uint32_t*>(data);
  if (words[0] != kMagic) return damaged("not a shape model");
  const Dims d{words[1], words[2], words[3], words[4], words[5]};
  if (!d.plausible()) return damaged("implausible sizes");
  if (d.bytes() != size) return damaged("wrong length");
  if (available < d.bytesBeforeLeaves()) return damaged("too short");

  std::shared_ptr<FaceShapeModel> model(new FaceShapeModel());
  FaceShapeModel& m = *model;
  m.size_ = size;
  m.parts_ = d.parts;
  m.cascades_ = d.cascades;
  m.trees_ = d.trees;
  m.splits_ = d.splits;
  m.pixels_ = d.pixels;

  const auto* floats = reinterpret_cast<const float*>(data) + kHeaderWords;
  m.initialShape_.set_size(static_cast<long>(d.shapeFloats()));
  for (uint64_t i = 0; i < d.shapeFloats(); ++i) m.initialShape_(static_cast<long>(i)) = floats[i];
  const auto* anchors = reinterpret_cast<const uint32_t*>(floats + d.shapeFloats());
  const auto* deltas = reinterpret_cast<const float*>(anchors + uint64_t(d.cascades) * d.pixels);
  m.anchorIdx_.resize(d.cascades);
  m.deltas_.resize(d.cascades);
  for (uint32_t c = 0; c < d.cascades; ++c) {
    m.anchorIdx_[c].resize(d.pixels);
    m.deltas_[c].resize(d.pixels);
    for (uint32_t i = 0; i < d.pixels; ++i) {
      const uint64_t k = uint64_t(c) * d.pixels + i;
      if (anchors[k] >= d.parts) return damaged("anchor out of range");
      m.anchorIdx_[c][i] = anchors[k];
      m.deltas_[c][i] = dlib::vector<float, 2>(deltas[2 * k], deltas[2 * k + 1]);
    }
  }
  m.splitTable_ = reinterpret_cast<const Split*>(deltas + 2ull * d.cascades * d.pixels);
  const uint64_t splitCount = uint64_t(d.cascades) * d.trees * d.splits;
  for (uint64_t i = 0; i < splitCount; ++i)
    if (m.splitTable_[i].idx1 >= d.pixels || m.splitTable_[i].idx2 >= d.pixels) return damaged("split out of range");
  return model;
}

std::shared_ptr<const FaceShapeModel> FaceShapeModel::fromBytes(const char* data, std::size_t size,
                                                                std::shared_ptr<const void> keepAlive,
                                                                QString* error) {
  std::shared_ptr<FaceShapeModel> model = parse(data, size, size, error);
  if (!model) return nullptr;
  model->keepAlive_ = std::move(keepAlive);
  model->data_ = data;
  model->leafTable_ = reinterpret_cast<const float*>(
      model->splitTable_ + uint64_t(model->cascades_) * model->trees_ * model->splits_);
  return model;
}

std::shared_ptr<const FaceShapeModel> FaceShapeModel::fromFile(int fd, uint64_t offset, uint64_t size,
                                                               QString* error) {
  const auto readAt = [fd](char* out, uint64_t n, uint64_t at) {
    while (n > 0) {
      const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(at));
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        return false;
      }
      out += got;
      n -= static_cast<uint64_t>(got);
      at += static_cast<uint64_t>(got);
    }
    return true;
  };
  uint32_t words[kHeaderWords];
  if (size < sizeof words || !readAt(reinterpret_cast<char*>(words), sizeof words, offset)) {
    *error = QStringLiteral("damaged shape model (too short)");
    return nullptr;
  }
  const Dims d{words[1], words[2], words[3], words[4], words[5]};
  if (words[0] != kMagic || !d.plausible() || d.bytes() != size) {
    // The same checks again, on the words read, for the same messages.
    return parse(reinterpret_cast<const char*>(words), sizeof words, size, error);
  }
  auto before = std::make_shared<QByteArray>(static_cast<qsizetype>(d.bytesBeforeLeaves()), Qt::Uninitialized);
  if (!readAt(before->data(), d.bytesBeforeLeaves(), offset)) {
    *error = QStringLiteral("damaged shape model (too short)");
    return nullptr;
  }
  std::shared_ptr<FaceShapeModel> model = parse(before->constData(), d.bytesBeforeLeaves(), size, error);
  if (!model) return nullptr;
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    *error = QStringLiteral("cannot keep the shape model's file open");
    return nullptr;
  }
  model->keepAlive_ = std::move(before);
  model->leafFile_ = std::shared_ptr<const int>(new int(own), [](const int* f) {
    ::close(*f);
    delete f;
  });
  model->leafOffset_ = offset + d.bytesBeforeLeaves();
  return model;
}

const float* FaceShapeModel::leaf(uint64_t index, std::vector<float>& scratch) const {
  const uint64_t shapeFloats = 2ull * parts_;
  if (leafTable_) return leafTable_ + index * shapeFloats;
  scratch.resize(shapeFloats);
  char* out = reinterpret_cast<char*>(scratch.data());
  uint64_t n = shapeFloats * sizeof(float);
  uint64_t at = leafOffset_ + index * n;
  while (n > 0) {
    const ssize_t got = ::pread(*leafFile_, out, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The file was checked when the model was read; a read that fails now (a
      // failing disk) leaves this tree out rather than adding garbage.
      Log::write(QStringLiteral("FaceShapeModel: cannot read a leaf of the model"));
      std::fill(scratch.begin(), scratch.end(), 0.0f);
      return scratch.data();
    }
    out += got;
    n -= static_cast<uint64_t>(got);
    at += static_cast<uint64_t>(got);
  }
  return scratch.data();
}

dlib::full_object_detection FaceShapeModel::predict(const dlib::array2d<unsigned char>& img,
                                                    const dlib::rectangle& rect) const {
  // dlib::shape_predictor::operator() step for step, so that every float comes out
  // the same: features relative to the current shape, then each tree's leaf added.
  dlib::matrix<float, 0, 1> current = initialShape_;
  const uint64_t shapeFloats = 2ull * parts_;
  std::vector<float> values;
  std::vector<float> scratch;
  for (uint32_t c = 0; c < cascades_; ++c) {
    dlib::impl::extract_feature_pixel_values(img, rect, current, initialShape_, anchorIdx_[c], deltas_[c], values);
    for (uint32_t t = 0; t < trees_; ++t) {
      const uint64_t tree = uint64_t(c) * trees_ + t;
      const Split* split = splitTable_ + tree * splits_;
      uint64_t i = 0;
      while (i < splits_) {
        const Split& s = split[i];
        i = values[s.idx1] - values[s.idx2] > s.thresh ? 2 * i + 1 : 2 * i + 2;
      }
      const float* values = leaf(tree * (splits_ + 1ull) + (i - splits_), scratch);
      for (uint64_t k = 0; k < shapeFloats; ++k) current(static_cast<long>(k)) += values[k];
    }
  }
  const dlib::point_transform_affine toImage = dlib::impl::unnormalizing_tform(rect);
  std::vector<dlib::point> parts(parts_);
  for (uint32_t i = 0; i < parts_; ++i) parts[i] = toImage(dlib::impl::location(current, i));
  return dlib::full_object_detection(rect, parts);
}
