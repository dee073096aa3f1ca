#include "tools/faceshape/FaceShape.h"

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>

#include "platform/DlibFaceFinder.h"

std::optional<std::vector<QPointF>> FaceShape::measure(const QImage& portrait) {
  const QImage grey = portrait.convertToFormat(QImage::Format_Grayscale8);
  dlib::array2d<unsigned char> pixels(grey.height(), grey.width());
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) pixels[y][x] = grey.constScanLine(y)[x];
  dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
  const std::vector<dlib::rectangle> faces = detector(pixels);
  if (faces.size() != 1) return std::nullopt;
  dlib::shape_predictor predictor;
  try {
    dlib::deserialize(DlibFaceFinder::defaultModelPath().toStdString()) >> predictor;
  } catch (const dlib::serialization_error&) {
    return std::nullopt;
  }
  const dlib::full_object_detection shape = predictor(pixels, faces.front());
  if (shape.num_parts() != 68) return std::nullopt;
  std::vector<QPointF> parts;
  for (unsigned i = 0; i < 68; ++i) parts.emplace_back(shape.part(i).x(), shape.part(i).y());
  return parts;
}

QPointF FaceShape::meanOf(const std::vector<QPointF>& parts, int from, int to) {
  QPointF sum;
  for (int i = from; i <= to; ++i) sum += parts[i];
  return sum / (to - from + 1);
}
