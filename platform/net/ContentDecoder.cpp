#include "platform/net/ContentDecoder.h"

#include <zlib.h>

#include <algorithm>

namespace {
QByteArray normalized(const QByteArray& encoding) { return encoding.trimmed().toLower(); }
}  // namespace

struct ContentDecoder::Inflater {
  z_stream stream{};
  bool ended = false;  // the last member seen ended where its trailer said
  Inflater() {
    // 15 + 32: a zlib or a gzip header, told apart by the stream itself.
    inflateInit2(&stream, 15 + 32);
  }
  ~Inflater() { inflateEnd(&stream); }
};

bool ContentDecoder::supports(const QByteArray& encoding) {
  const QByteArray e = normalized(encoding);
  return e.isEmpty() || e == "identity" || e == "gzip" || e == "x-gzip" || e == "deflate";
}

ContentDecoder::ContentDecoder(const QByteArray& encoding, qint64 maxBytes) : maxBytes_(maxBytes) {
  const QByteArray e = normalized(encoding);
  if (e == "gzip" || e == "x-gzip" || e == "deflate") inflater_ = std::make_unique<Inflater>();
  else if (!supports(e)) state_ = Result::Broken;
}

ContentDecoder::~ContentDecoder() = default;

ContentDecoder::Result ContentDecoder::feed(const QByteArray& raw, QByteArray& out) {
  if (state_ != Result::Ok || raw.isEmpty()) return state_;
  if (!packed()) {
    if (out.size() + raw.size() > maxBytes_) {
      out.append(raw.constData(), static_cast<qsizetype>(std::max<qint64>(0, maxBytes_ - out.size())));
      return state_ = Result::TooLarge;
    }
    out.append(raw);
    return state_;
  }
  z_stream& z = inflater_->stream;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
  z.avail_in = static_cast<uInt>(raw.size());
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
    const int status = inflate(&z, Z_NO_FLUSH);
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
  return packed() && !inflater_->ended ? Result::Broken : Result::Ok;
}
