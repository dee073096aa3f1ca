#include "platform/PngDecoder.h"

#include <QColorSpace>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <png.h>

namespace {

// Everything the decode changes between its setjmp and a jump back lives here, in
// the caller's frame: libpng reports a fatal error (and the stop check leaves) by a
// jump, which skips the destructors of whatever the jumping frames hold.
struct Session {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop endInfo = nullptr;
  const QByteArray* data = nullptr;
  qsizetype at = 0;
  bool readingEnd = false;
  const std::function<bool()>* stopped = nullptr;
  bool wasStopped = false;
  char message[256] = {};
  int rowsGiven = 0;

  QImage::Format format = QImage::Format_Invalid;
  QList<QRgb> colours;       // the colour table of Mono and Indexed8
  bool fromPalette = false;  // indices past the palette read as 0, as in Qt's reader
  std::vector<png_byte> row;
  // Qt's reader's averaging of the whole picture: its sums of rows, and their average.
  std::vector<quint32> rowSums;
  std::vector<uchar> averagedRow;
  QImage bitmap;
  // Area averaging as rows arrive: the row reduced across, and the two rows of the
  // result a row of the part can fall in (four channels a column).
  bool averaging = false;
  std::vector<double> across;
  std::vector<double> down[2];
  QSize scaled;  // what the result is then smooth-scaled to; empty for none
  QColorSpace colourSpace;
};

bool stopAsked(Session& s) {
  if (!s.wasStopped && *s.stopped && (*s.stopped)()) s.wasStopped = true;
  return s.wasStopped;
}

void failed(png_structp png, png_const_charp message) {
  auto* s = static_cast<Session*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings (a wrong checksum in a chunk nothing needs, an odd profile) leave the
// decode to go on, as in Qt's reader; they are not printed.
void warned(png_structp, png_const_charp) {}

void readData(png_structp png, png_bytep out, png_size_t length) {
  auto* s = static_cast<Session*>(png_get_io_ptr(png));
  if (stopAsked(*s)) png_error(png, "stopped");
  const qsizetype left = s->data->size() - s->at;
  // Some writers leave out the end chunk's checksum: it is given, as Qt's reader does.
  if (s->readingEnd && left < 4 && length == 4) {
    static const png_byte endCrc[4] = {0xae, 0x42, 0x60, 0x82};
    std::memcpy(out, endCrc, 4);
    s->at = s->data->size();
    return;
  }
  if (qsizetype(length) > left) png_error(png, "Read Error");
  std::memcpy(out, s->data->constData() + s->at, length);
  s->at += qsizetype(length);
}

// The file's colour space as Qt's reader reads it: a profile over sRGB over gamma.
QColorSpace colourSpaceOf(png_structp png, png_infop info) {
  if (png_get_valid(png, info, PNG_INFO_iCCP)) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    png_get_iCCP(png, info, &name, &compression, &profile, &length);
    const QColorSpace fromProfile = QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), int(length)));
    if (fromProfile.isValid()) return fromProfile;
  }
  if (png_get_valid(png, info, PNG_INFO_sRGB)) {
    int intent = -1;
    png_get_sRGB(png, info, &intent);
    if (intent >= 0 && intent <= 3) return QColorSpace(QColorSpace::SRgb);
  }
  double gamma = 0.0;
  if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA(png, info, &gamma) && gamma > 0.0) {
    gamma = 1.0 / gamma;  // the file's is the encoding's, the inverse of the display's
    if (png_get_valid(png, info, PNG_INFO_cHRM)) {
      double wx, wy, rx, ry, gx, gy, bx, by;
      png_get_cHRM(png, info, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by);
      const QColorSpace withPrimaries(QPointF(wx, wy), QPointF(rx, ry), QPointF(gx, gy), QPointF(bx, by),
                                      QColorSpace::TransferFunction::Gamma, float(gamma));
      if (withPrimaries.isValid()) return withPrimaries;
    }
    return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, float(gamma));
  }
  return QColorSpace();
}

// libpng's transforms and the picture's format, as Qt's reader sets them, so that
// every row comes out as a row of Qt's picture would. True when the reading can
// average rows and columns itself (Qt's reader does so only for these).
bool setUp(Session& s) {
  png_structp png = s.png;
  png_infop info = s.info;
  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &type, nullptr, nullptr, nullptr);
  png_set_interlace_handling(png);
  png_bytep transAlpha = nullptr;
  png_color_16p transColour = nullptr;
  int transCount = 0;
  png_colorp palette = nullptr;
  int paletteSize = 0;
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS);
  constexpr bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

  if (type == PNG_COLOR_TYPE_GRAY) {
    if (depth == 1 && png_get_channels(png, info) == 1) {
      png_set_invert_mono(png);
      png_read_update_info(png, info);
      s.format = QImage::Format_Mono;
      s.colours = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
      if (png_get_tRNS(png, info, &transAlpha, &transCount, &transColour) && transColour) {
        if (transColour->gray == 0) s.colours[1] = qRgba(0, 0, 0, 0);
        else if (transColour->gray == 1) s.colours[0] = qRgba(255, 255, 255, 0);
      }
    } else if (depth == 16 && png_get_channels(png, info) == 1 && !trns) {
      s.format = QImage::Format_Grayscale16;
      png_read_update_info(png, info);
      if (little) png_set_swap(png);
    } else if (depth == 16) {
      if (!trns) png_set_filler(png, 0xffff, PNG_FILLER_AFTER);
      else png_set_expand(png);
      png_set_gray_to_rgb(png);
      s.format = trns ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
      png_read_update_info(png, info);
      if (little) png_set_swap(png);
    } else if (depth == 8 && !trns) {
      png_set_expand(png);
      s.format = QImage::Format_Grayscale8;
      png_read_update_info(png, info);
    } else {
      if (depth < 8) png_set_packing(png);
      const int count = depth < 8 ? 1 << depth : 256;
      png_read_update_info(png, info);
      s.format = QImage::Format_Indexed8;
      for (int i = 0; i < count; ++i) {
        const int c = i * 255 / (count - 1);
        s.colours.append(qRgba(c, c, c, 0xff));
      }
      if (png_get_tRNS(png, info, &transAlpha, &transCount, &transColour) && transColour && transColour->gray < count)
        s.colours[transColour->gray] = 0;
    }
    return false;
  }
  if (type == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &paletteSize) && paletteSize <= 256) {
    if (depth != 1) png_set_packing(png);
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &depth, &type, nullptr, nullptr, nullptr);
    s.format = depth == 1 ? QImage::Format_Mono : QImage::Format_Indexed8;
    png_get_PLTE(png, info, &palette, &paletteSize);
    // Qt's reader makes a table of two for Mono whatever the palette holds; entries
    // the palette leaves out stay transparent black.
    s.colours.fill(0, s.format == QImage::Format_Mono ? 2 : paletteSize);
    int i = 0;
    if (png_get_tRNS(png, info, &transAlpha, &transCount, &transColour) && transAlpha) {
      for (; i < transCount && i < s.colours.size(); ++i)
        s.colours[i] = qRgba(palette[i].red, palette[i].green, palette[i].blue, transAlpha[i]);
    }
    for (; i < paletteSize && i < s.colours.size(); ++i)
      s.colours[i] = qRgba(palette[i].red, palette[i].green, palette[i].blue, 0xff);
    s.fromPalette = s.format == QImage::Format_Indexed8;
    if (little) png_set_bgr(png);
    return false;
  }
  if (depth == 16 && !(type & PNG_COLOR_MASK_PALETTE)) {
    s.format = QImage::Format_RGBA64;
    if (!(type & PNG_COLOR_MASK_ALPHA) && !trns) {
      png_set_filler(png, 0xffff, PNG_FILLER_AFTER);
      s.format = QImage::Format_RGBX64;
    } else if (trns) {
      png_set_expand(png);  // the transparent colour becomes an alpha channel
    }
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    if (little) png_set_swap(png);
    return false;
  }
  if (depth == 16) png_set_strip_16(png);
  png_set_expand(png);
  if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  s.format = QImage::Format_ARGB32;
  if (!(type & PNG_COLOR_MASK_ALPHA) && !trns) {
    png_set_filler(png, 0xff, little ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    s.format = QImage::Format_RGB32;
  }
  if (!little) png_set_swap_alpha(png);
  if (little) png_set_bgr(png);
  png_read_update_info(png, info);
  return true;
}

QImage rowImage(Session& s, uchar* bits, int width, qsizetype bytesPerLine) {
  QImage row(bits, width, 1, bytesPerLine, s.format);
  if (!s.colours.isEmpty()) row.setColorTable(s.colours);
  return row;
}

// Qt's reader's own averaging of the whole picture down to `size` as rows arrive,
// step for step (the same integer sums and truncations), so the same pixels.
void averageWhole(Session& s, QSize size) {
  const quint32 iysz = png_get_image_height(s.png, s.info), ixsz = png_get_image_width(s.png, s.info);
  const quint32 oysz = quint32(size.height()), oxsz = quint32(size.width());
  const quint32 ibw = 4 * ixsz;
  std::vector<quint32>& acc = s.rowSums;
  std::vector<uchar>& out = s.averagedRow;
  acc.assign(ibw, 0);
  out.assign(ibw, 0);
  s.row.assign(ibw, 0);
  png_bytep in = s.row.data();
  qint32 rval = 0;
  for (quint32 oy = 0; oy < oysz; ++oy) {
    for (quint32 i = 0; i < ibw; ++i) acc[i] = quint32(rval) * in[i];
    for (rval = qint32(iysz) - rval; rval > 0; rval -= qint32(oysz)) {
      if (stopAsked(s)) return;
      png_read_row(s.png, in, nullptr);
      ++s.rowsGiven;
      const quint32 fact = std::min(oysz, quint32(rval));
      for (quint32 i = 0; i < ibw; ++i) acc[i] += fact * in[i];
    }
    rval *= -1;
    for (quint32 i = 0; i < ibw; ++i) out[i] = uchar(acc[i] / iysz);
    uchar* line = s.bitmap.scanLine(int(oy));
    quint32 a[4];
    qint32 cval = qint32(oxsz);
    quint32 ix = 0;
    for (quint32 ox = 0; ox < oxsz; ++ox) {
      for (quint32 i = 0; i < 4; ++i) a[i] = quint32(cval) * out[ix + i];
      for (cval = qint32(ixsz) - cval; cval > 0; cval -= qint32(oxsz)) {
        ix += 4;
        if (ix >= ibw) break;
        const quint32 fact = std::min(oxsz, quint32(cval));
        for (quint32 i = 0; i < 4; ++i) a[i] += fact * out[ix + i];
      }
      cval *= -1;
      for (quint32 i = 0; i < 4; ++i) line[4 * ox + i] = uchar(a[i] / ixsz);
    }
  }
}

// The format Qt's smooth scale works in for a picture of `format`.
QImage::Format scalingFormat(QImage::Format format, bool alpha) {
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_RGBX64: return format;
    case QImage::Format_RGBA64:
    case QImage::Format_Grayscale16: return QImage::Format_RGBA64_Premultiplied;
    default: return alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  }
}

// The share of each pixel of a run of `from` pixels in each of `to` (fewer) pixels
// covering the same length: the unit is 1/to of a pixel of the run, so a pixel of the
// run is `to` long and one of the result `from` long, and the overlaps are whole.
template <typename Add>
void overlaps(int from, int to, int at, Add add) {
  const qint64 start = qint64(at) * to, end = start + to;
  for (qint64 o = start / from; o < to && o * from < end; ++o)
    add(int(o), double(std::min(end, (o + 1) * from) - std::max(start, o * from)) / double(from));
}

// One row of the part (in the scaling format) into the rows of the result it falls
// in; a result row is written once its last part row is in.
template <typename Channel>
void averageRow(Session& s, const QImage& row, int y, int partHeight) {
  const int outWidth = s.bitmap.width(), outHeight = s.bitmap.height();
  std::fill(s.across.begin(), s.across.end(), 0.0);
  const auto* in = reinterpret_cast<const Channel*>(row.constScanLine(0));
  for (int x = 0; x < row.width(); ++x)
    overlaps(row.width(), outWidth, x, [&](int o, double share) {
      for (int c = 0; c < 4; ++c) s.across[size_t(o) * 4 + c] += share * in[4 * x + c];
    });
  overlaps(partHeight, outHeight, y, [&](int o, double share) {
    std::vector<double>& sum = s.down[o % 2];
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += share * s.across[i];
    // Complete once the part's rows reach the end of this result row.
    if (qint64(y + 1) * outHeight < qint64(o + 1) * partHeight) return;
    auto* out = reinterpret_cast<Channel*>(s.bitmap.scanLine(o));
    constexpr double top = double(std::numeric_limits<Channel>::max());
    for (size_t i = 0; i < sum.size(); ++i) out[i] = Channel(std::clamp(std::round(sum[i]), 0.0, top));
    std::fill(sum.begin(), sum.end(), 0.0);
  });
}

// Qt 6.4's conversions between RGBA64 and its premultiplied form give colours past
// their alpha (and so does its smooth shrink of RGBA64, which goes through them): the
// decoder weighs 16-bit colours by their alpha itself, both ways.
QImage premultiplied(const QImage& rgba64) {
  QImage out(rgba64.size(), QImage::Format_RGBA64_Premultiplied);
  for (int y = 0; y < out.height(); ++y) {
    const auto* in = reinterpret_cast<const quint16*>(rgba64.constScanLine(y));
    auto* to = reinterpret_cast<quint16*>(out.scanLine(y));
    for (int i = 0; i < 4 * out.width(); i += 4) {
      const quint32 a = in[i + 3];
      for (int c = 0; c < 3; ++c) to[i + c] = quint16((quint32(in[i + c]) * a + 32767) / 65535);
      to[i + 3] = quint16(a);
    }
  }
  return out;
}

QImage unpremultiplied(const QImage& premultiplied64) {
  QImage out(premultiplied64.size(), QImage::Format_RGBA64);
  for (int y = 0; y < out.height(); ++y) {
    const auto* in = reinterpret_cast<const quint16*>(premultiplied64.constScanLine(y));
    auto* to = reinterpret_cast<quint16*>(out.scanLine(y));
    for (int i = 0; i < 4 * out.width(); i += 4) {
      const quint32 a = in[i + 3];
      for (int c = 0; c < 3; ++c) to[i + c] = a == 0 ? 0 : quint16(std::min<quint32>(65535, (in[i + c] * 65535u + a / 2) / a));
      to[i + 3] = quint16(a);
    }
  }
  out.setDotsPerMeterX(premultiplied64.dotsPerMeterX());
  out.setDotsPerMeterY(premultiplied64.dotsPerMeterY());
  out.setOffset(premultiplied64.offset());
  return out;
}

bool run(Session& s, const QRect& asked, const QSize& size) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_read_fn(s.png, &s, readData);
  png_read_info(s.png, s.info);
  s.colourSpace = colourSpaceOf(s.png, s.info);
  const int width = int(png_get_image_width(s.png, s.info)), height = int(png_get_image_height(s.png, s.info));
  const QRect whole(0, 0, width, height);
  const QRect part = asked.isEmpty() ? whole : asked.intersected(whole);
  if (part.isEmpty()) {
    std::snprintf(s.message, sizeof s.message, "part outside the picture");
    return false;
  }
  const QSize wanted = size.isEmpty() ? part.size() : size;
  const bool canAverage = setUp(s);
  png_uint_32 xDensity = png_get_x_pixels_per_meter(s.png, s.info), yDensity = png_get_y_pixels_per_meter(s.png, s.info);
  png_int_32 xOffset = 0, yOffset = 0;
  int offsetUnit = PNG_OFFSET_PIXEL;
  png_get_oFFs(s.png, s.info, &xOffset, &yOffset, &offsetUnit);

  if (part == whole && wanted != whole.size() && canAverage && wanted.width() <= width && wanted.height() <= height) {
    s.bitmap = QImage(wanted, s.format);
    if (s.bitmap.isNull()) {
      std::snprintf(s.message, sizeof s.message, "no memory for %d x %d pixels", wanted.width(), wanted.height());
      return false;
    }
    averageWhole(s, wanted);
    if (s.wasStopped) return false;
    s.readingEnd = true;
    png_read_end(s.png, s.endInfo);
    const quint32 ox = quint32(wanted.width()), oy = quint32(wanted.height());
    s.bitmap.setDotsPerMeterX(int((xDensity * ox) / quint32(width)));
    s.bitmap.setDotsPerMeterY(int((yDensity * oy) / quint32(height)));
    if (offsetUnit == PNG_OFFSET_PIXEL)
      s.bitmap.setOffset(QPoint(int(xOffset * qint64(ox) / width), int(yOffset * qint64(oy) / height)));
    return true;
  }

  // A part shrunk by more than two is averaged as its rows arrive, as Qt's smooth
  // scale averages it; a smaller change is left to that scale (which then filters
  // rather than averages), on the part at its size.
  s.averaging = wanted.width() * 2 < part.width() && wanted.height() * 2 < part.height();
  if (s.averaging) {
    bool alpha = false;
    for (QRgb c : std::as_const(s.colours)) alpha = alpha || qAlpha(c) != 255;
    if (s.colours.isEmpty()) alpha = QImage(1, 1, s.format).hasAlphaChannel();
    s.bitmap = QImage(wanted, scalingFormat(s.format, alpha));
    s.across.assign(size_t(wanted.width()) * 4, 0.0);
    for (std::vector<double>& sum : s.down) sum.assign(size_t(wanted.width()) * 4, 0.0);
  } else {
    s.bitmap = QImage(part.size(), s.format);
    if (!s.colours.isEmpty()) s.bitmap.setColorTable(s.colours);
  }
  if (s.bitmap.isNull()) {
    std::snprintf(s.message, sizeof s.message, "no memory for the picture's %d x %d pixels", part.width(), part.height());
    return false;
  }
  s.scaled = wanted == part.size() || s.averaging ? QSize() : wanted;

  const size_t rowBytes = png_get_rowbytes(s.png, s.info);
  // Every row must fill a row of the picture's format; a layout that does not is refused.
  const quint64 bits = quint64(width) * QImage::toPixelFormat(s.format).bitsPerPixel();
  if (rowBytes < (bits + 7) / 8) {
    std::snprintf(s.message, sizeof s.message, "rows of %zu bytes for a picture %d pixels wide", rowBytes, width);
    return false;
  }
  const qsizetype stride = qsizetype((rowBytes + 3) / 4 * 4);
  s.row.assign(size_t(stride), 0);
  for (int y = 0; y <= part.bottom(); ++y) {
    if (stopAsked(s)) return false;
    png_read_row(s.png, s.row.data(), nullptr);
    ++s.rowsGiven;
    if (y < part.y()) continue;
    if (s.fromPalette) {
      const auto count = png_byte(s.colours.size());
      for (int x = 0; x < width; ++x)
        if (s.colours.size() < 256 && s.row[size_t(x)] >= count) s.row[size_t(x)] = 0;
    }
    const QImage full = rowImage(s, s.row.data(), width, stride);
    const QImage row = part.width() == width ? full : full.copy(part.x(), 0, part.width(), 1);
    if (!s.averaging) {
      std::memcpy(s.bitmap.scanLine(y - part.y()), row.constScanLine(0), size_t(s.bitmap.bytesPerLine()));
      continue;
    }
    const QImage converted = s.format == QImage::Format_RGBA64 ? premultiplied(row) : row.convertToFormat(s.bitmap.format());
    if (s.bitmap.depth() == 64) averageRow<quint16>(s, converted, y - part.y(), part.height());
    else averageRow<quint8>(s, converted, y - part.y(), part.height());
  }
  if (part.bottom() == height - 1) {
    s.readingEnd = true;
    png_read_end(s.png, s.endInfo);
  }
  s.bitmap.setDotsPerMeterX(int(xDensity));
  s.bitmap.setDotsPerMeterY(int(yDensity));
  if (offsetUnit == PNG_OFFSET_PIXEL) s.bitmap.setOffset(QPoint(xOffset, yOffset));
  return true;
}

}  // namespace

bool PngDecoder::isInterlaced(const QByteArray& png) {
  // The signature (8 bytes), then the header chunk: its length and name (8), width and
  // height (8), depth, colour type, compression and filter (4), then the interlace.
  constexpr int at = 8 + 8 + 8 + 4;
  return png.size() > at && png.mid(12, 4) == "IHDR" && png.at(at) != 0;
}

PngDecoder::Result PngDecoder::decode(const QByteArray& png, const QRect& part, const QSize& size,
                                      const std::function<bool()>& stopped) {
  Session s;
  s.data = &png;
  s.stopped = &stopped;
  Result result;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, failed, warned);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (s.info) s.endInfo = png_create_info_struct(s.png);
  if (!s.endInfo) {
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    result.error = QStringLiteral("no memory for the decoder");
    return result;
  }
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
  // As Qt's reader: accepts the files whose compression claims a smaller window than it uses.
  png_set_option(s.png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
  const bool done = run(s, part, size);
  png_destroy_read_struct(&s.png, &s.info, &s.endInfo);

  result.rowsGiven = s.rowsGiven;
  if (!done || s.wasStopped) {
    result.stopped = s.wasStopped;
    if (!result.stopped) result.error = QString::fromLatin1(s.message);
    return result;
  }
  result.bitmap = std::move(s.bitmap);
  if (s.scaled.isValid()) result.bitmap = result.bitmap.scaled(s.scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Qt's smooth shrink gives back the format it was given, and so does the averaging,
  // but for a colour table: Qt's shrink then squeezes the averaged colours back into a
  // table of its own (steps of 51 levels, dithered), which is kept from a photo here.
  const bool table = s.format == QImage::Format_Indexed8 || s.format == QImage::Format_Mono;
  if (s.averaging && s.format == QImage::Format_RGBA64) result.bitmap = unpremultiplied(result.bitmap);
  else if (s.averaging && !table && result.bitmap.format() != s.format) result.bitmap.convertTo(s.format);
  if (s.colourSpace.isValid()) result.bitmap.setColorSpace(s.colourSpace);
  return result;
}
