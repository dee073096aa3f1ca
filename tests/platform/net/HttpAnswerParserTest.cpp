// The answer parser on whole answers and on the same bytes one at a time, as a
// slow connection hands them over: sound framings give their status and body,
// unsound ones are errors, never a guess, and the head has its cap.
#include <gtest/gtest.h>

#include "platform/net/HttpAnswerParser.h"

namespace {

using State = HttpAnswerParser::State;

// What one parse left: the final state, the status code and the body bytes given out.
struct Parsed {
  State state;
  int status;
  QByteArray body;
};

// Feeds `bytes` in pieces of `piece` bytes, then closes the connection unless the
// answer was over before.
Parsed parse(const QByteArray& bytes, qsizetype piece, bool head = false) {
  HttpAnswerParser parser(head);
  QByteArray body;
  // The last piece is clipped to the bytes left. Feed's returned state is ignored; the state is
  // read afterwards.
  for (qsizetype at = 0; at < bytes.size(); at += piece) parser.feed(bytes.constData() + at, std::min(piece, bytes.size() - at), body);
  // Only an answer still in its head or body sees the close: that ends a body that runs to the
  // close as Done and marks a short one Cut, while Done, Broken and TooLarge stay as they are.
  if (parser.state() == State::Head || parser.state() == State::Body) parser.close();
  return {parser.state(), parser.statusCode(), body};
}

// Each case runs in pieces of 1 and 3 bytes and in one piece, so a framing split across any
// boundary must give the same state, status and body.
TEST(HttpAnswerParserTest, FramingsReadTheSameWhateverPiecesTheBytesComeIn) {
  const struct {
    const char* name;
    QByteArray bytes;
    State state;
    int status;
    QByteArray body;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more", State::Done, 200, "hello"},
      {"the same length twice", "HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\nContent-Length: 5\r\n\r\nhello", State::Done,
       200, "hello"},
      {"bare line feeds, no reason", "HTTP/1.0 404\nContent-Length: 2\n\nno", State::Done, 404, "no"},
      {"chunks with extensions and trailers",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=x\r\nhello\r\n006\r\n world\r\n0\r\nX-Sum: 1\r\n\r\n",
       State::Done, 200, "hello world"},
      {"chunks override a length",
       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", State::Done,
       200, "ok"},
      {"interim answers first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Hints\r\nLink: x\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n{}",
       State::Done, 201, "{}"},
      {"up to the close", "HTTP/1.1 200 OK\r\n\r\nall of it", State::Done, 200, "all of it"},
      {"no body for 204 whatever it says", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", State::Done, 204, ""},
      {"a continued header line and a line that names none",
       "HTTP/1.1 200 OK\r\nX-Long: a\r\n b\r\nnonsense\r\nContent-Length: 1\r\n\r\nz", State::Done, 200, "z"},
      // Unsound framings.
      {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Length: 20\r\n\r\n0123456789abcdefghij",
       State::Broken, 200, ""},
      {"a list of different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2, 3\r\n\r\nabc", State::Broken, 200, ""},
      {"a negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n{}", State::Broken, 200, ""},
      {"an overflowing length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n{}", State::Broken,
       200, ""},
      {"an overflowing chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000002\r\n{}\r\n0\r\n\r\n",
       State::Broken, 200, ""},
      {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n",
       State::Broken, 200, ""},
      {"a chunk longer than its size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n{}\r\n0\r\n\r\n",
       State::Broken, 200, "{"},
      {"a transfer coding not asked for", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", State::Broken,
       200, ""},
      {"not HTTP", "<html>hello</html>\r\n\r\n", State::Broken, 0, ""},
      {"a switch of protocol", "HTTP/1.1 101 Switching\r\nUpgrade: x\r\n\r\n", State::Broken, 101, ""},
      // Cut short.
      {"shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhello", State::Cut, 200, "hello"},
      {"chunks without their end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n", State::Cut, 200,
       "ok"},
      {"a head without its end", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", State::Cut, 200, ""},
  };
  for (const auto& c : cases) {
    for (const qsizetype piece : {qsizetype(1), qsizetype(3), c.bytes.size()}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Parsed parsed = parse(c.bytes, piece);
      EXPECT_EQ(parsed.state, c.state);
      EXPECT_EQ(parsed.status, c.status);
      // Broken answers keep what was given out before the fault: "a chunk longer than its size"
      // yields "{", the one byte its size allowed.
      EXPECT_EQ(parsed.body, c.body);
    }
  }
}

// The true passed to parse marks the request as HEAD, so Content-Length 5000 promises no bytes.
// The parser is Done with no close, in 7-byte pieces.
TEST(HttpAnswerParserTest, AHeadAnswerHasNoBodyWhateverItsLength) {
  const Parsed parsed = parse("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", 7, true);
  EXPECT_EQ(parsed.state, State::Done);
  EXPECT_TRUE(parsed.body.isEmpty());
}

TEST(HttpAnswerParserTest, TheHeadIsCappedWhateverShapeItTakes) {
  const qsizetype cap = HttpAnswerParser::kMaxHeadBytes;
  // Each filler line is 102 bytes: 10 for the name, 90 filler, 2 for the line end.
  const QByteArray line = "X-Filler: " + QByteArray(90, 'a') + "\r\n";
  QByteArray lines = "HTTP/1.1 200 OK\r\n";
  while (lines.size() < cap + 200) lines += line;
  QByteArray interims;
  while (interims.size() < cap + 200) interims += "HTTP/1.1 100 Continue\r\n\r\n";
  QByteArray trailers = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n";
  while (trailers.size() < cap + 200) trailers += line;
  // Five ways a head can outgrow the cap: many lines, one line without end, a long status line,
  // interim answers in a row, and trailers after the last chunk. Each runs about 200 bytes past
  // the cap.
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"many lines", lines},
      {"one endless line", "HTTP/1.1 200 OK\r\nX-Filler: " + QByteArray(cap, 'a')},
      {"an endless status line", "HTTP/1.1 200 " + QByteArray(cap, 'a')},
      {"interim answers without end", interims},
      {"trailers without end", trailers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpAnswerParser parser;
    QByteArray body;
    // The whole input goes in one feed, and that feed's returned state must already be TooLarge.
    EXPECT_EQ(parser.feed(c.bytes.constData(), c.bytes.size(), body), State::TooLarge);
    // The error text must name the cap's number.
    EXPECT_TRUE(parser.error().contains(QString::number(cap))) << parser.error().toStdString();
  }
  // A head just under the cap is an answer like any other.
  QByteArray large = "HTTP/1.1 200 OK\r\n";
  while (large.size() + line.size() + 30 < cap) large += line;
  large += "Content-Length: 2\r\n\r\n{}";
  // Fed in 1000-byte pieces, so the head spans several feeds.
  const Parsed parsed = parse(large, 1000);
  EXPECT_EQ(parsed.state, State::Done);
  EXPECT_EQ(parsed.body, "{}");
}

}  // namespace
