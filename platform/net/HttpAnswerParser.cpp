/*
 * Parses one HTTP/1.x answer as it arrives. feed() cuts lines with nextLine() and passes the
 * status line and headers to takeStatusLine() and takeHeaderLine(); the blank line that ends the
 * head calls endOfHead(), which picks the body's framing. Body bytes then go straight to the
 * caller's buffer, counted against remaining_, while a chunked body drops back to lines for each
 * size line, each chunk's closing CR LF and the trailers. A failure sets error_ and moves state_
 * out of Head and Body, which stops all further parsing; close() settles an answer that ends with
 * the connection.
 */
#include "platform/net/HttpAnswerParser.h"

#include <algorithm>
#include <cstring>

namespace {
// A chunk's size line: the size in hex and any extensions after it.
constexpr qsizetype kMaxChunkLineBytes = 4096;
// Hex digits of a chunk size that cannot overflow (2^60 bytes, far past any cap).
constexpr int kMaxChunkSizeDigits = 15;
// Decimal digits of a length that cannot overflow.
constexpr int kMaxLengthDigits = 18;

// True only for a non-empty run of ASCII digits, so "" and "+5" are not lengths.
bool isDigits(const QByteArray& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Any byte that is not a hex digit gives -1, which is how takeChunkSize() finds where the size
// ends.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Names match case-insensitively and values join in arrival order: "Vary: a" then "vary: b" give
// "a, b"; no match gives an empty array.
QByteArray HttpAnswerParser::header(const QByteArray& name) const {
  QByteArray joined;
  for (const auto& [key, value] : headers_) {
    if (key.compare(name, Qt::CaseInsensitive) != 0) continue;
    if (!joined.isEmpty()) joined += ", ";
    joined += value;
  }
  return joined;
}

HttpAnswerParser::State HttpAnswerParser::fail(const QString& why) {
  error_ = why;
  return state_ = State::Broken;
}

// Takes bytes up to and including the next LF, or all of them when there is none, and holds them
// in pending_ until a later feed brings the LF. The limit is checked before anything is taken, so
// on TooLarge data and size are left unchanged. A bare LF ends a line as well as CR LF.
bool HttpAnswerParser::nextLine(const char*& data, qsizetype& size, QByteArray& line, qsizetype limit) {
  const void* end = std::memchr(data, '\n', static_cast<size_t>(size));
  const qsizetype length = end ? static_cast<const char*>(end) - data + 1 : size;
  if (pending_.size() + length > limit) {
    state_ = State::TooLarge;
    return false;
  }
  pending_.append(data, length);
  data += length;
  size -= length;
  if (!end) return false;
  line = pending_;
  pending_.clear();
  line.chop(line.endsWith("\r\n") ? 2 : 1);
  return true;
}

HttpAnswerParser::State HttpAnswerParser::feed(const char* data, qsizetype size, QByteArray& out) {
  if (size > 0) started_ = true;
  QByteArray line;
  while (size > 0 && (state_ == State::Head || state_ == State::Body)) {
    if (state_ == State::Body && !(framing_ == Framing::Chunked && chunk_ != Chunk::Data)) {
      // Example: Content-Length 10 and 25 bytes fed. 10 bytes go to out, remaining_ reaches 0, the
      // state becomes Done and the loop ends, leaving 15 bytes ignored.
      const qsizetype used = std::min<qint64>(size, framing_ == Framing::UntilClose ? size : remaining_);
      out.append(data, used);
      data += used;
      size -= used;
      if (framing_ == Framing::UntilClose) continue;
      remaining_ -= used;
      taken_ += used;
      if (remaining_ > 0) continue;
      if (framing_ == Framing::Length) state_ = State::Done;
      else chunk_ = Chunk::DataEnd;
      continue;
    }
    // Trailers draw on the same head budget as the headers, so the limit shrinks as headBytes_
    // grows.
    const bool inHead = state_ == State::Head || chunk_ == Chunk::Trailers;
    const qsizetype before = size;
    const bool whole = nextLine(data, size, line, inHead ? kMaxHeadBytes - headBytes_ : kMaxChunkLineBytes);
    if (inHead) headBytes_ += before - size;
    if (state_ == State::TooLarge) {
      error_ = inHead ? QStringLiteral("its headers pass the %1 bytes allowed").arg(kMaxHeadBytes)
                      : QStringLiteral("a chunk's size line passes the %1 bytes allowed").arg(kMaxChunkLineBytes);
      // An over-long chunk size line is reported as Broken, while an over-long head or trailer
      // stays TooLarge.
      if (!inHead) state_ = State::Broken;
      break;
    }
    if (!whole) break;
    if (state_ == State::Head) {
      if (!statusSeen_) {
        if (!takeStatusLine(line)) break;
      } else if (line.isEmpty()) {
        endOfHead();
      } else {
        takeHeaderLine(line);
      }
    } else if (chunk_ == Chunk::Size) {
      if (!takeChunkSize(line)) break;
    } else if (chunk_ == Chunk::DataEnd) {
      // After a chunk's data only its empty CR LF line may come; any text means the data ran past
      // the announced size.
      if (!line.isEmpty()) return fail(QStringLiteral("a chunk is longer than its size says"));
      chunk_ = Chunk::Size;
    } else if (line.isEmpty()) {  // the end of the trailers
      state_ = State::Done;
    }
  }
  return state_;
}

bool HttpAnswerParser::takeStatusLine(const QByteArray& line) {
  // "HTTP/1.1 200 OK": the version, three digits, and a reason that may be empty.
  const QList<QByteArray> words = line.split(' ');
  const QByteArray version = words.value(0);
  const QByteArray code = words.value(1);
  // Status codes 100 to 999 pass; a doubled space leaves words[1] empty and fails the check.
  if (!(version == "HTTP/1.1" || version == "HTTP/1.0") || code.size() != 3 || !isDigits(code) || code[0] == '0') {
    fail(QStringLiteral("it is not an HTTP/1 answer"));
    return false;
  }
  status_ = code.toInt();
  statusSeen_ = true;
  return true;
}

void HttpAnswerParser::takeHeaderLine(const QByteArray& line) {
  // With no header before it, an indented line falls through to the colon check like any other
  // line.
  if ((line.startsWith(' ') || line.startsWith('\t')) && !headers_.isEmpty()) {
    // An old-style continuation of the header before.
    headers_.last().second += ' ' + line.trimmed();
    return;
  }
  const qsizetype colon = line.indexOf(':');
  const QByteArray name = line.left(std::max<qsizetype>(colon, 0)).trimmed();
  // A line that names no header is skipped, as browsers do.
  if (colon <= 0 || name.isEmpty()) return;
  headers_.append({name, line.mid(colon + 1).trimmed()});
}

void HttpAnswerParser::endOfHead() {
  if (status_ >= 100 && status_ < 200) {
    if (status_ == 101) {
      fail(QStringLiteral("it switches to another protocol, which was not asked for"));
      return;
    }
    // An interim answer; the real one follows. Its bytes still count to the cap.
    statusSeen_ = false;
    status_ = 0;
    headers_.clear();
    return;
  }
  state_ = State::Body;
  headDone_ = true;
  // HEAD requests, 204 and 304 end with the head even when a length is announced.
  if (bodyless_ || status_ == 204 || status_ == 304) {
    state_ = State::Done;
    return;
  }
  const QByteArray coding = header("Transfer-Encoding").trimmed().toLower();
  if (!coding.isEmpty()) {
    // The body's length is in its chunks; any Content-Length is overridden.
    if (coding != "chunked") {
      // Only exactly "chunked" is read; a list such as "gzip, chunked", even one joined from two
      // headers, is refused.
      fail(QStringLiteral("its body is sent as \"%1\", which this client does not read")
               .arg(QString::fromLatin1(coding.left(40))));
      return;
    }
    framing_ = Framing::Chunked;
    chunk_ = Chunk::Size;
    return;
  }
  qint64 length = -1;
  for (const auto& [name, value] : headers_) {
    if (name.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
    // Every Content-Length value, across headers and comma lists, must agree: "10, 10" gives 10,
    // "10, 12" fails. Eighteen digits stay below the qint64 maximum.
    for (const QByteArray& item : value.split(',')) {
      const QByteArray digits = item.trimmed();
      if (!isDigits(digits) || digits.size() > kMaxLengthDigits) {
        fail(QStringLiteral("its length \"%1\" is not a length").arg(QString::fromLatin1(value.left(40))));
        return;
      }
      const qint64 one = digits.toLongLong();
      if (length >= 0 && one != length) {
        fail(QStringLiteral("it announces two different lengths, %1 and %2").arg(length).arg(one));
        return;
      }
      length = one;
    }
  }
  if (length < 0) {
    framing_ = Framing::UntilClose;
    return;
  }
  framing_ = Framing::Length;
  remaining_ = length;
  if (length == 0) state_ = State::Done;
}

bool HttpAnswerParser::takeChunkSize(const QByteArray& line) {
  qsizetype i = 0;
  while (i < line.size() && line[i] == '0') ++i;  // leading zeros say nothing
  const qsizetype first = i;
  qint64 size = 0;
  for (; i < line.size() && hexValue(line[i]) >= 0; ++i) {
    // The check fires before a sixteenth significant digit is added: "0000ff" is 255, while any
    // 16-digit size fails.
    if (i - first == kMaxChunkSizeDigits) {
      fail(QStringLiteral("a chunk's size overflows"));
      return false;
    }
    size = size * 16 + hexValue(line[i]);
  }
  const QByteArray rest = line.mid(i).trimmed();
  // i stays 0 only when the line starts with no hex digit, an empty line included; "0" alone
  // passes with i at 1 as the last chunk.
  if (i == 0 || !(rest.isEmpty() || rest.startsWith(';'))) {
    fail(QStringLiteral("a chunk's size \"%1\" is not a size").arg(QString::fromLatin1(line.left(40))));
    return false;
  }
  if (size == 0) {
    chunk_ = Chunk::Trailers;
  } else {
    chunk_ = Chunk::Data;
    remaining_ = size;
  }
  return true;
}

HttpAnswerParser::State HttpAnswerParser::close() {
  // Only an UntilClose body is ended by the close; an open head or other body becomes Cut, and
  // finished or failed states come back unchanged.
  if (state_ == State::Body && framing_ == Framing::UntilClose) return state_ = State::Done;
  if (state_ == State::Head || state_ == State::Body) {
    error_ = started_ ? QStringLiteral("it broke off before its end")
                      : QStringLiteral("the server closed the connection without answering");
    state_ = State::Cut;
  }
  return state_;
}
