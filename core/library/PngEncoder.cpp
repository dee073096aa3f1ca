#include "core/library/PngEncoder.h"

#include <QImage>

#include <csetjmp>
#include <png.h>

namespace {

void appendTo(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void noFlush(png_structp) {}

// Only plain pointers live in this frame: libpng leaves it with longjmp on errors.
bool writePng(const QImage& rgba, QByteArray* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, appendTo, noFlush);
  png_set_IHDR(png, info, png_uint_32(rgba.width()), png_uint_32(rgba.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, PNG_FILTER_UP);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < rgba.height(); ++y) png_write_row(png, rgba.constScanLine(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

QByteArray PngEncoder::encode(const Image& image) {
  if (image.isNull()) return {};
  const QImage rgba = image.uprightBitmap().convertToFormat(QImage::Format_RGBA8888);
  if (rgba.isNull()) return {};
  QByteArray out;
  out.reserve(qsizetype(rgba.width()) * rgba.height() * 4 / 2 + 4096);
  if (!writePng(rgba, &out)) return {};
  return out;
}
