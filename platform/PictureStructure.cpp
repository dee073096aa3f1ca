#include "platform/PictureStructure.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<qsizetype, qsizetype>;  // [begin, end) of bytes

constexpr unsigned char kSos = 0xDA;
constexpr unsigned char kEoi = 0xD9;
constexpr unsigned char kSoi = 0xD8;
constexpr unsigned char kCom = 0xFE;
constexpr unsigned char kApp1 = 0xE1;
constexpr unsigned char kApp2 = 0xE2;

bool isRestart(unsigned char code) { return code >= 0xD0 && code <= 0xD7; }

// Past the entropy-coded data of a scan that starts at `at`: at the next marker that
// ends the scan. Inside a scan a 0xFF is followed by a stuffed zero or a restart mark
// (after any fill bytes 0xFF); anything else is a marker.
qsizetype pastScanData(const unsigned char* b, qsizetype n, qsizetype at) {
  while (at < n) {
    const void* found = std::memchr(b + at, 0xFF, static_cast<size_t>(n - at));
    if (!found) return n;
    const qsizetype ff = static_cast<const unsigned char*>(found) - b;
    qsizetype next = ff + 1;
    while (next < n && b[next] == 0xFF) ++next;
    if (next >= n) return n;
    if (b[next] != 0x00 && !isRestart(b[next])) return ff;
    at = next + 1;
  }
  return n;
}

struct JpegLayout {
  int scans = 0;
  std::vector<Range> bulky;  // metadata segments a decoder needs no copy of
};

// The markers of a JPEG as libjpeg's reader meets them: bytes between markers are
// skipped, as are fill bytes 0xFF before a marker; a segment is skipped by the
// length it states, also a length below its own two bytes (as libjpeg does for the
// blocks it keeps or skips); reading ends at the end-of-image mark or at a second
// start-of-image mark (which libjpeg refuses).
JpegLayout jpegLayout(const QByteArray& data) {
  JpegLayout layout;
  const auto* b = reinterpret_cast<const unsigned char*>(data.constData());
  const qsizetype n = data.size();
  if (n < 2 || b[0] != 0xFF || b[1] != kSoi) return layout;
  bool seenApp1 = false;
  qsizetype app2Bytes = 0;
  qsizetype at = 2;
  while (at < n) {
    const void* found = std::memchr(b + at, 0xFF, static_cast<size_t>(n - at));
    if (!found) break;
    const qsizetype start = static_cast<const unsigned char*>(found) - b;
    at = start;
    while (at < n && b[at] == 0xFF) ++at;
    if (at >= n) break;
    const unsigned char code = b[at++];
    if (code == kEoi || code == kSoi) break;
    if (code == 0x00 || code == 0x01 || isRestart(code)) continue;  // no length follows
    if (at + 2 > n) break;
    const qsizetype length = (qsizetype(b[at]) << 8) | b[at + 1];
    const qsizetype end = std::min(n, at + std::max<qsizetype>(2, length));
    if (code == kSos) {
      ++layout.scans;
      at = pastScanData(b, n, end);
      continue;
    }
    bool bulky = code == kCom;
    if (code == kApp1) {
      bulky = seenApp1;
      seenApp1 = true;
    } else if (code == kApp2) {
      app2Bytes += end - start;
      bulky = app2Bytes > PictureStructure::kKeptApp2Bytes;
    }
    if (bulky) layout.bulky.emplace_back(start, end);
    at = end;
  }
  return layout;
}

quint32 be32At(const unsigned char* p) {
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The text chunks (with their compressed kinds) and suggested palettes of a PNG whose
// chunks fit: libpng keeps each in memory and Qt copies the texts again as strings.
std::vector<Range> pngBulky(const QByteArray& data) {
  std::vector<Range> bulky;
  const auto* b = reinterpret_cast<const unsigned char*>(data.constData());
  const qsizetype n = data.size();
  qsizetype at = 8;  // past the signature
  while (at + 12 <= n) {
    const qsizetype end = at + 12 + static_cast<qsizetype>(be32At(b + at));
    if (end > n) break;
    const char* type = reinterpret_cast<const char*>(b + at + 4);
    if (std::memcmp(type, "IEND", 4) == 0) break;
    for (const char* kind : {"tEXt", "zTXt", "iTXt", "sPLT"})
      if (std::memcmp(type, kind, 4) == 0) bulky.emplace_back(at, end);
    at = end;
  }
  return bulky;
}

QByteArray without(const QByteArray& data, const std::vector<Range>& ranges) {
  if (ranges.empty()) return data;
  QByteArray kept;
  qsizetype dropped = 0;
  for (const Range& r : ranges) dropped += r.second - r.first;
  kept.reserve(data.size() - dropped);
  qsizetype from = 0;
  for (const Range& r : ranges) {
    kept.append(data.constData() + from, r.first - from);
    from = r.second;
  }
  kept.append(data.constData() + from, data.size() - from);
  return kept;
}

}  // namespace

int PictureStructure::jpegScanCount(const QByteArray& jpeg) { return jpegLayout(jpeg).scans; }

bool PictureStructure::pngChunksFit(const QByteArray& png) {
  const auto* b = reinterpret_cast<const unsigned char*>(png.constData());
  const qsizetype size = png.size();
  qsizetype at = 8;  // past the signature
  // Each chunk: length, type, data, checksum. libpng allocates once it has read the
  // length and the type, so a chunk cut off after them counts as well.
  while (at + 8 <= size) {
    const quint32 length = be32At(b + at);
    if (static_cast<qint64>(length) + 12 > size - at) return false;
    if (std::memcmp(b + at + 4, "IEND", 4) == 0) return true;
    at += 12 + static_cast<qsizetype>(length);
  }
  return true;  // a missing end chunk is the caller's to find
}

QByteArray PictureStructure::withoutBulkyMetadata(const QByteArray& data, const QByteArray& format) {
  if (format == "jpeg") return without(data, jpegLayout(data).bulky);
  if (format == "png") return without(data, pngBulky(data));
  return data;
}
