#include "platform/JpegDecoder.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstring>

#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it
// jumps back to the decode, which then frees everything through jpeg_destroy. The
// stop check leaves the same way.
struct Failure {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool stopped = false;
};

struct Watch {
  jpeg_progress_mgr manager;  // first, as above
  const std::function<bool()>* stopped = nullptr;
  Failure* failure = nullptr;
};

// Everything the decode changes between its setjmp and a jump back lives here, in
// the caller's frame, so none of it is a local of the function that jumps.
struct Session {
  jpeg_decompress_struct info{};
  Failure failure;
  Watch watch;
  QImage bitmap;
  QRect clip;    // the rows and columns taken, at libjpeg's reduced size
  QSize scaled;  // the size Qt's smooth scale brings them to; empty when they are it
  QByteArray profile;
  int rowsGiven = 0;
};

void failed(j_common_ptr info) {
  auto* failure = reinterpret_cast<Failure*>(info->err);
  (*info->err->format_message)(info, failure->message);
  std::longjmp(failure->jump, 1);
}

// Warnings (data that is damaged in places, a missing end) leave the decode to go on
// and give what it can, as Qt's reader does; they are not printed.
void warned(j_common_ptr) {}

void progressed(j_common_ptr info) {
  auto* watch = reinterpret_cast<Watch*>(info->progress);
  if (*watch->stopped && (*watch->stopped)()) {
    watch->failure->stopped = true;
    std::longjmp(watch->failure->jump, 1);
  }
}

// Qt's reader asks libjpeg for a shrink only this way: any eighth for the whole
// picture, a power of two that keeps a clipped part's edges on whole pixels.
void chooseShrink(jpeg_decompress_struct& info, const QRect& clip, const QSize& scaled) {
  if (scaled.isEmpty() || info.image_width == 0 || info.image_height == 0) return;
  if (clip.isEmpty()) {
    const double f = std::min(double(info.image_width) / scaled.width(), double(info.image_height) / scaled.height());
    info.scale_num = std::clamp(int(std::ceil(8 / f)), 1, 8);
    info.scale_denom = 8;
    return;
  }
  const int shrink = std::min(clip.width() / scaled.width(), clip.height() / scaled.height());
  int d = shrink < 2 ? 1 : shrink < 4 ? 2 : shrink < 8 ? 4 : 8;
  while (d > 1 && (clip.x() % d || clip.y() % d || clip.width() % d || clip.height() % d)) d /= 2;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned int>(d);
}

void copyRow(const jpeg_decompress_struct& info, const JSAMPLE* in, uchar* out, int width) {
  if (info.out_color_space == JCS_CMYK) {
    // Stored inverted, as the Adobe encoders write CMYK: each value is the paper left.
    auto* rgb = reinterpret_cast<QRgb*>(out);
    for (int i = 0; i < width; ++i, in += 4) {
      const int k = in[3];
      rgb[i] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
    return;
  }
  std::memcpy(out, in, size_t(width) * size_t(info.output_components));
}

bool run(Session& s, const QByteArray& jpeg, const QRect& part, const QSize& size) {
  jpeg_decompress_struct& info = s.info;
  if (setjmp(s.failure.jump)) return false;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);  // the colour profile
  jpeg_read_header(&info, TRUE);
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    if (m->data_length > 128 + 4 + 14 && std::memcmp(m->data, "ICC_PROFILE", 12) == 0)
      s.profile.append(reinterpret_cast<const char*>(m->data) + 14, m->data_length - 14);
  }

  // A part that is the whole picture, or a size that is the part's, asks nothing.
  const QRect whole(0, 0, int(info.image_width), int(info.image_height));
  QRect clip = part.isEmpty() || part == whole ? QRect() : part;
  const QSize own = clip.isEmpty() ? whole.size() : clip.size();
  s.scaled = size.isEmpty() || size == own ? QSize() : size;
  chooseShrink(info, clip, s.scaled);
  if (info.out_color_space == JCS_RGB)
    info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;  // RGB32 as it lies
  jpeg_calc_output_dimensions(&info);

  const QRect given(0, 0, int(info.output_width), int(info.output_height));
  const int d = int(info.scale_denom / info.scale_num);
  if (clip.isEmpty())
    clip = given;
  else if (d > 1)
    clip = QRect(clip.x() / d, clip.y() / d, clip.width() / d, clip.height() / d).intersected(given);
  else
    clip = clip.intersected(given);
  s.clip = clip;

  QImage::Format format = QImage::Format_Invalid;
  if (info.output_components == 1) format = QImage::Format_Grayscale8;
  if (info.output_components == 3 || info.output_components == 4) format = QImage::Format_RGB32;
  if (format == QImage::Format_Invalid) {
    std::snprintf(s.failure.message, sizeof s.failure.message, "unsupported colour components (%d)", info.output_components);
    return false;
  }
  s.bitmap = QImage(clip.size(), format);
  if (s.bitmap.isNull()) {
    std::snprintf(s.failure.message, sizeof s.failure.message, "no memory for %d x %d pixels", clip.width(), clip.height());
    return false;
  }

  // libjpeg frees the row with the rest at jpeg_destroy, also after a jump.
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             info.output_width * JDIMENSION(info.output_components), 1);
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    const int y = int(info.output_scanline) - clip.y();
    if (y >= clip.height()) break;  // the rows below the part are never decoded
    jpeg_read_scanlines(&info, row, 1);
    ++s.rowsGiven;
    if (y >= 0) copyRow(info, row[0] + clip.x() * info.output_components, s.bitmap.scanLine(y), clip.width());
  }
  if (info.output_scanline == info.output_height) jpeg_finish_decompress(&info);

  if (info.density_unit == 1) {
    s.bitmap.setDotsPerMeterX(int(100. * info.X_density / 2.54));
    s.bitmap.setDotsPerMeterY(int(100. * info.Y_density / 2.54));
  } else if (info.density_unit == 2) {
    s.bitmap.setDotsPerMeterX(int(100. * info.X_density));
    s.bitmap.setDotsPerMeterY(int(100. * info.Y_density));
  }
  return true;
}

}  // namespace

JpegDecoder::Result JpegDecoder::decode(const QByteArray& jpeg, const QRect& part, const QSize& size,
                                        const std::function<bool()>& stopped) {
  Session s;
  s.info.err = jpeg_std_error(&s.failure.manager);
  s.failure.manager.error_exit = failed;
  s.failure.manager.output_message = warned;
  s.watch.manager.progress_monitor = progressed;
  s.watch.stopped = &stopped;
  s.watch.failure = &s.failure;
  jpeg_create_decompress(&s.info);
  s.info.progress = &s.watch.manager;

  const bool done = run(s, jpeg, part, size);
  jpeg_destroy_decompress(&s.info);

  Result result;
  result.rowsGiven = s.rowsGiven;
  if (!done) {
    result.stopped = s.failure.stopped;
    if (!result.stopped) result.error = QString::fromLatin1(s.failure.message);
    return result;
  }
  result.bitmap = std::move(s.bitmap);
  if (s.scaled.isValid() && s.scaled != s.clip.size())
    result.bitmap = result.bitmap.scaled(s.scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (!s.profile.isEmpty()) result.bitmap.setColorSpace(QColorSpace::fromIccProfile(s.profile));
  return result;
}
