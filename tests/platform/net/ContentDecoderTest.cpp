// Unpacking bodies as their bytes arrive: every wrapper servers send under "gzip"
// and "deflate", whole or a byte at a time, gives the same body, and a stream that
// stops short is told at the end.
#include <gtest/gtest.h>

#include "Packing.h"
#include "platform/net/ContentDecoder.h"

namespace {

// What one run of the decoder gave: the last feed's result, the finish result and the body
// unpacked so far.
struct Unpacked {
  ContentDecoder::Result fed;
  ContentDecoder::Result finished;
  QByteArray body;
};

// Feeds `raw` in pieces of `piece` bytes, with mid shortening the last one. Feeding stops at the
// first result that is not Ok, yet finish is still called. An empty `raw` gets no feed, only
// finish.
Unpacked unpack(const QByteArray& encoding, const QByteArray& raw, qsizetype piece) {
  ContentDecoder decoder(encoding, 1 << 20);
  Unpacked result{ContentDecoder::Result::Ok, ContentDecoder::Result::Ok, {}};
  for (qsizetype at = 0; at < raw.size() && result.fed == ContentDecoder::Result::Ok; at += piece)
    result.fed = decoder.feed(raw.mid(at, piece), result.body);
  result.finished = decoder.finish();
  return result;
}

TEST(ContentDecoderTest, EveryWrapperUnpacksWholeOrByteByByte) {
  using R = ContentDecoder::Result;
  const QByteArray text = "{\"apps\": [" + QByteArray(3000, 'a') + "]}";
  // The second argument picks the wrapper, as the case names show: 15 + 16 gzip, 15 zlib, -15
  // none.
  const QByteArray gzip = packedWith(text, 15 + 16);
  const struct {
    const char* name;
    QByteArray encoding;
    QByteArray raw;
    R finished;
    QByteArray body;
  } cases[] = {
      {"gzip", "gzip", gzip, R::Ok, text},
      {"two gzip members", "x-gzip", gzip + packedWith("tail", 15 + 16), R::Ok, text + "tail"},
      {"deflate with the zlib wrapper", "deflate", packedWith(text, 15), R::Ok, text},
      {"deflate without a wrapper", "Deflate", packedWith(text, -15), R::Ok, text},
      {"deflate without a wrapper, one byte long", "deflate", packedWith("", -15).left(1), R::Broken, {}},
      {"deflate cut short", "deflate", packedWith(text, -15).chopped(4), R::Broken, {}},
      {"gzip cut short", "gzip", gzip.chopped(9), R::Broken, {}},
      {"an empty body", "gzip", {}, R::Ok, {}},
      {"identity", "identity", text, R::Ok, text},
  };
  for (const auto& c : cases) {
    // Each case runs one byte at a time and all at once. The max only matters for the empty body,
    // whose size is 0; it keeps the trace at one-byte pieces.
    for (const qsizetype piece : {qsizetype(1), std::max<qsizetype>(1, c.raw.size())}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Unpacked u = unpack(c.encoding, c.raw, piece);
      // Every case, broken ones included, must feed without error: a stream that stops short is
      // only told by finish.
      EXPECT_EQ(u.fed, R::Ok);
      EXPECT_EQ(u.finished, c.finished);
      // The body is checked only for sound streams, since a broken one may have given out part of
      // its text.
      if (c.finished == R::Ok) {
        EXPECT_EQ(u.body, c.body);
      }
    }
  }
}

}  // namespace
