// dlib's 68-point face shape model (a cascade of regression trees) in a flat layout
// of our own. Stored as one block of bytes in a cache file, the model is read back at
// once, where dlib's own file takes about a second to deserialise tree by tree. predict() gives exactly what dlib::shape_predictor gives over the same model.
// Immutable once made; safe to share between threads.
#pragma once

#include <dlib/array2d.h>
#include <dlib/image_processing/full_object_detection.h>

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class FaceShapeModel {
 public:
  // Reads a model file in dlib's serialisation format. Null with *error set when the
  // file cannot be read or its trees are not all complete trees of one depth.
  static std::shared_ptr<const FaceShapeModel> fromDlibFile(const QString& path, QString* error);
  // The layout that bytes() wrote, read in place: keepAlive owns the memory and is held
  // as long as the model. Every size and index is checked, so damaged bytes give null
  // with *error set, never a read outside the block.
  static std::shared_ptr<const FaceShapeModel> fromBytes(const char* data, std::size_t size,
                                                         std::shared_ptr<const void> keepAlive, QString* error);

  // The layout that bytes() wrote, stored in an open file at `offset`: all but the
  // tree leaves is read now and checked as fromBytes() checks it; the model keeps its
  // own handle on the file and reads the leaf of each tree that predict() reaches,
  // so that the model takes about 2 MB of memory instead of about 65.
  static std::shared_ptr<const FaceShapeModel> fromFile(int fd, uint64_t offset, uint64_t size, QString* error);

  // The whole layout, to be stored and read back with fromBytes(); null for a model
  // read with fromFile().
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

  unsigned long num_parts() const { return parts_; }

  // The parts of the face in rect, in img's pixels.
  dlib::full_object_detection predict(const dlib::array2d<unsigned char>& img, const dlib::rectangle& rect) const;

 private:
  struct Split {
    uint32_t idx1;
    uint32_t idx2;
    float thresh;
  };
  FaceShapeModel() = default;
  // Everything but the leaves, from `available` bytes of a layout of `size` bytes.
  static std::shared_ptr<FaceShapeModel> parse(const char* data, std::size_t available, std::size_t size,
                                               QString* error);
  // The values of a leaf: in the layout held in memory, else read into `scratch`.
  const float* leaf(uint64_t index, std::vector<float>& scratch) const;

  std::shared_ptr<const void> keepAlive_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  uint32_t parts_ = 0, cascades_ = 0, trees_ = 0, splits_ = 0, pixels_ = 0;
  dlib::matrix<float, 0, 1> initialShape_;
  // Per cascade, as dlib's feature extraction takes them.
  std::vector<std::vector<unsigned long>> anchorIdx_;
  std::vector<std::vector<dlib::vector<float, 2>>> deltas_;
  const Split* splitTable_ = nullptr;
  const float* leafTable_ = nullptr;
  std::shared_ptr<const int> leafFile_;
  uint64_t leafOffset_ = 0;
};
