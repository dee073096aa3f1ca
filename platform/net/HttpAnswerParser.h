// Reads one HTTP/1.x answer as its bytes arrive, for HttpExchange: the status line
// and the headers (interim 1xx answers skipped), then the body as its framing says
// (a length, chunks, or up to the connection's close), handing out the body's bytes
// as they come, still packed as the server packed them. The head (with a chunked
// body's trailers) may take at most kMaxHeadBytes; a framing that contradicts itself,
// overflows or is not HTTP is an error, never a guess. Not thread-safe.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class HttpAnswerParser {
 public:
  static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

  enum class State {
    Head,      // the status line and headers are still coming
    Body,      // the head is here; the body is coming
    Done,      // the whole answer is here
    TooLarge,  // the head passed kMaxHeadBytes
    Broken,    // not a sound HTTP answer (error() says why)
    Cut,       // the connection closed before the answer's end
  };

  // `bodyless`: the request was a HEAD, whose answer never has a body.
  explicit HttpAnswerParser(bool bodyless = false) : bodyless_(bodyless) {}

  // Takes the next bytes of the connection; the body's bytes among them go onto the
  // end of `body`. Bytes after a whole answer are ignored.
  State feed(const char* data, qsizetype size, QByteArray& body);
  // The server closed the connection: an answer read up to the close is whole then,
  // any other one broke off.
  State close();

  State state() const { return state_; }
  // Some bytes of an answer came (false: the server closed or failed before a word).
  bool started() const { return started_; }
  // The status and headers of the final answer are all here.
  bool headDone() const { return headDone_; }
  QString error() const { return error_; }
  int statusCode() const { return status_; }
  const QList<QPair<QByteArray, QByteArray>>& headers() const { return headers_; }
  // The values of every header of that name, joined with ", ".
  QByteArray header(const QByteArray& name) const;
  // The body's length as announced, or -1 (chunks, up to the close, or no body).
  qint64 contentLength() const { return framing_ == Framing::Length ? remaining_ + taken_ : -1; }

 private:
  enum class Framing { None, Length, Chunked, UntilClose };
  enum class Chunk { Size, Data, DataEnd, Trailers };

  // Cuts the next whole line (without its CR LF or LF) off the pending bytes;
  // false when none is whole yet. `limit` bounds how long a line may grow.
  bool nextLine(const char*& data, qsizetype& size, QByteArray& line, qsizetype limit);
  bool takeStatusLine(const QByteArray& line);
  void takeHeaderLine(const QByteArray& line);
  // The head ended: decides the body's framing, or starts over after a 1xx.
  void endOfHead();
  bool takeChunkSize(const QByteArray& line);
  State fail(const QString& why);

  bool bodyless_;
  State state_ = State::Head;
  bool started_ = false;
  bool statusSeen_ = false;
  bool headDone_ = false;
  QString error_;
  int status_ = 0;
  QList<QPair<QByteArray, QByteArray>> headers_;
  QByteArray pending_;      // a line not yet whole
  qsizetype headBytes_ = 0;  // of the head and trailers so far
  Framing framing_ = Framing::None;
  Chunk chunk_ = Chunk::Size;
  qint64 remaining_ = 0;  // of the length, or of the current chunk
  qint64 taken_ = 0;      // of the length
};
