#include "platform/net/ContentDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace {
QByteArray normalized(const QByteArray& encoding) { return encoding.trimmed().toLower(); }
}  // namespace

namespace {
// A zlib wrapper's first two bytes: the deflate method, a window zlib can take, and
// a check that makes them a multiple of 31.
bool isZlibHeader(unsigned char cmf, unsigned char flg) {
  return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}
}  // namespace

struct ContentDecoder::Inflater {
  z_stream stream{};
  bool ended = false;  // the last member seen ended where its trailer said
  // 15 + 32: a zlib or a gzip header, told apart by the stream itself; -15: no wrapper.
  explicit Inflater(int windowBits) { inflateInit2(&stream, windowBits); }
  ~Inflater() { inflateEnd(&stream); }
};

bool ContentDecoder::supports(const QByteArray& encoding) {
  const QByteArray e = normalized(encoding);
  return e.isEmpty() || e == "identity" || e == "gzip" || e == "x-gzip" || e == "deflate";
}

ContentDecoder::ContentDecoder(const QByteArray& encoding, qint64 maxBytes) : maxBytes_(maxBytes) {
  const QByteArray e = normalized(encoding);
  if (e == "gzip" || e == "x-gzip") inflater_ = std::make_unique<Inflater>(15 + 32);
  else if (e == "deflate") deflate_ = true;
  else if (!supports(e)) state_ = Result::Broken;
}

ContentDecoder::~ContentDecoder() = default;

ContentDecoder::Result ContentDecoder::feed(const QByteArray& raw, QByteArray& out) {
  if (state_ != Result::Ok || raw.isEmpty()) return state_;
  fed_ = true;
  if (deflate_ && !inflater_) {
    head_.append(raw);
    if (head_.size() < 2) return state_;
    const auto* b = reinterpret_cast<const unsigned char*>(head_.constData());
    inflater_ = std::make_unique<Inflater>(isZlibHeader(b[0], b[1]) ? 15 : -15);
    const QByteArray first = std::exchange(head_, QByteArray());
    return inflate(first.constData(), first.size(), out);
  }
  if (!packed()) {
    if (out.size() + raw.size() > maxBytes_) {
      out.append(raw.constData(), static_cast<qsizetype>(std::max<qint64>(0, maxBytes_ - out.size())));
      return state_ = Result::TooLarge;
    }
    out.append(raw);
    return state_;
  }
  return inflate(raw.constData(), raw.size(), out);
}

ContentDecoder::Result ContentDecoder::inflate(const char* data, qsizetype size, QByteArray& out) {
  z_stream& z = inflater_->stream;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = static_cast<uInt>(size);
  while (z.avail_in > 0) {
    if (inflater_->ended) {
      // gzip lets members follow one another: the next starts afresh.
      inflater_->ended = false;
      if (inflateReset(&z) != Z_OK) return state_ = Result::Broken;
    }
    const qint64 room = maxBytes_ - out.size();
    // Decodes in steps of at most 64 KiB, and a byte past the cap tells it is passed.
    const qsizetype step = static_cast<qsizetype>(std::min<qint64>(64 * 1024, room + 1));
    const qsizetype before = out.size();
    out.resize(before + step);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    z.avail_out = static_cast<uInt>(step);
    const int status = ::inflate(&z, Z_NO_FLUSH);
    out.resize(before + step - static_cast<qsizetype>(z.avail_out));
    if (out.size() > maxBytes_) {
      out.resize(static_cast<qsizetype>(maxBytes_));
      return state_ = Result::TooLarge;
    }
    if (status == Z_STREAM_END) {
      inflater_->ended = true;
    } else if (status != Z_OK) {
      return state_ = Result::Broken;
    }
  }
  return state_;
}

ContentDecoder::Result ContentDecoder::finish() const {
  if (state_ != Result::Ok) return state_;
  if (!fed_ || !packed()) return Result::Ok;
  return inflater_ && inflater_->ended ? Result::Ok : Result::Broken;
}
