// Undoes the content encoding of an answer's body (gzip or deflate) as its bytes
// arrive, for HttpClient. It never holds more than the cap of decoded bytes, so a
// small packed body that unpacks to gigabytes stops at the cap, and it tells at the
// end whether the packed stream was whole. "deflate" is read with its zlib wrapper
// or without, as servers send both. Bodies without an encoding (or "identity"), and
// empty bodies, pass through. One decoder per body; not thread-safe.
#pragma once

#include <QByteArray>
#include <memory>

class ContentDecoder {
 public:
  enum class Result { Ok, TooLarge, Broken };

  // True for the encodings a decoder undoes ("", "identity", "gzip", "x-gzip", "deflate").
  static bool supports(const QByteArray& encoding);

  ContentDecoder(const QByteArray& encoding, qint64 maxBytes);
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Decodes the next raw bytes onto the end of `out`. TooLarge once `out` would pass
  // the cap (it then holds no more than the cap); Broken for bytes that are no
  // stream of the encoding. After a result other than Ok, nothing more is taken.
  Result feed(const QByteArray& raw, QByteArray& out);
  // At the end of the raw body: Broken when the packed stream stopped short.
  Result finish() const;

 private:
  struct Inflater;

  bool packed() const { return deflate_ || inflater_ != nullptr; }
  // Unpacks `size` bytes with the inflater made.
  Result inflate(const char* data, qsizetype size, QByteArray& out);

  qint64 maxBytes_;
  // "deflate": the inflater waits for the first two bytes, which tell the wrapper.
  bool deflate_ = false;
  QByteArray head_;
  bool fed_ = false;
  std::unique_ptr<Inflater> inflater_;
  Result state_ = Result::Ok;
};
