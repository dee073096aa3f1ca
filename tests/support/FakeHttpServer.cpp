#include "FakeHttpServer.h"

#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct FakeHttpServer::State {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  std::condition_variable stopped;
  bool stopping = false;
  QMap<QString, Handler> routes;
  QList<Request> log;
  QMap<QString, qint64> sent;
  int inProgress = 0;

  bool isStopping() {
    std::lock_guard<std::mutex> lock(mutex);
    return stopping;
  }
  void count(const QString& path, size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    sent[path] += static_cast<qint64>(bytes);
  }
  // Counts the answer as in progress until httplib lets go of its provider.
  httplib::ContentProviderResourceReleaser started() {
    std::lock_guard<std::mutex> lock(mutex);
    ++inProgress;
    return [this](bool) {
      std::lock_guard<std::mutex> lock(mutex);
      --inProgress;
    };
  }

  // Waits `seconds` or until the server stops, whichever comes first.
  void pause(double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    stopped.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping; });
  }

  Request convert(const httplib::Request& in) const {
    Request out;
    out.method = QByteArray::fromStdString(in.method);
    const QUrl target(QString::fromStdString("http://127.0.0.1" + in.target));
    out.path = QString::fromStdString(in.path);
    out.rawQuery = target.query(QUrl::FullyEncoded);
    out.query = QUrlQuery(out.rawQuery);
    for (const auto& [name, value] : in.headers)
      out.headers.insert(QByteArray::fromStdString(name).toLower(), QByteArray::fromStdString(value));
    out.body = QByteArray::fromStdString(in.body);
    const QByteArray type = out.header("content-type");
    if (type.startsWith("application/x-www-form-urlencoded")) {
      const QUrlQuery form(QString::fromUtf8(out.body));
      for (const auto& [name, value] : form.queryItems(QUrl::FullyDecoded)) out.form.insert(name, value);
    }
    for (const auto& [name, file] : in.files) {
      const QString key = QString::fromStdString(name);
      Part part{QByteArray::fromStdString(file.content), QString::fromStdString(file.filename),
                QByteArray::fromStdString(file.content_type)};
      if (part.fileName.isEmpty()) out.form.insert(key, QString::fromUtf8(part.content));
      out.parts.insert(key, part);
    }
    return out;
  }

  void answer(const httplib::Request& in, httplib::Response& res) {
    const Request request = convert(in);
    Handler handler;
    {
      std::lock_guard<std::mutex> lock(mutex);
      log.append(request);
      handler = routes.value(request.path);
    }
    const Response response = handler ? handler(request) : Response::withStatus(404, "not found");
    if (response.delaySeconds > 0.0) pause(response.delaySeconds);
    res.status = response.status;
    for (const auto& [name, value] : response.headers) res.set_header(name.toStdString(), value.toStdString());
    const std::string contentType = response.contentType.toStdString();
    auto body = std::make_shared<std::string>(response.body.toStdString());
    const QString path = request.path;
    if (response.endless) {
      // The body repeated into pieces of at least 64 KiB, written until a write fails.
      auto piece = std::make_shared<std::string>(body->empty() ? std::string(1, 'x') : *body);
      while (piece->size() < 64 * 1024) *piece += *piece;
      const auto write = [this, piece, path](size_t length, httplib::DataSink& sink) {
        if (isStopping()) return false;
        const size_t n = std::min(length, piece->size());
        if (!sink.write(piece->data(), n)) return false;
        count(path, n);
        return true;
      };
      if (response.chunked) {
        res.set_chunked_content_provider(
            contentType, [write](size_t, httplib::DataSink& sink) { return write(SIZE_MAX, sink); }, started());
      } else if (response.unannounced) {
        res.set_content_provider(
            contentType, [write](size_t, httplib::DataSink& sink) { return write(SIZE_MAX, sink); }, started());
      } else {
        res.set_content_provider(
            size_t(1) << 40, contentType,
            [write](size_t, size_t length, httplib::DataSink& sink) { return write(length, sink); }, started());
      }
    } else if (response.cutOff || response.announcedBytes > static_cast<qint64>(body->size())) {
      // Promises more than it sends, then drops the connection.
      const size_t announced =
          response.cutOff ? body->size() * 2 : static_cast<size_t>(response.announcedBytes);
      const size_t given = response.cutOff ? body->size() / 2 : body->size();
      res.set_content_provider(
          announced, contentType,
          [this, body, given, path](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0 || given == 0) return false;  // drops the connection
            sink.write(body->data(), given);
            count(path, given);
            return true;
          },
          started());
    } else if (response.unannounced || response.chunked) {
      // The body in pieces of 64 KiB, then its end.
      const auto inPieces = [this, body, path](size_t offset, httplib::DataSink& sink) {
        constexpr size_t kPiece = 64 * 1024;
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        const size_t n = std::min(kPiece, body->size() - offset);
        if (!sink.write(body->data() + offset, n)) return false;
        count(path, n);
        return true;
      };
      if (response.chunked) {
        res.set_chunked_content_provider(contentType, inPieces, started());
      } else {
        res.set_content_provider(contentType, inPieces, started());
      }
    } else {
      res.set_content(*body, contentType);
      count(path, body->size());
    }
  }
};

FakeHttpServer::Response FakeHttpServer::Response::json(const QByteArray& body, int status) {
  Response r;
  r.status = status;
  r.body = body;
  return r;
}

FakeHttpServer::Response FakeHttpServer::Response::bytes(const QByteArray& body, const QByteArray& contentType) {
  Response r;
  r.body = body;
  r.contentType = contentType;
  return r;
}

FakeHttpServer::Response FakeHttpServer::Response::withStatus(int status, const QByteArray& body) {
  Response r;
  r.status = status;
  r.body = body;
  r.contentType = "text/plain";
  return r;
}

FakeHttpServer::Response FakeHttpServer::Response::redirect(const QString& location, int status) {
  Response r = withStatus(status);
  r.headers.append({"Location", location.toUtf8()});
  return r;
}

FakeHttpServer::Response FakeHttpServer::Response::slow(double seconds, const QByteArray& body) {
  Response r = json(body);
  r.delaySeconds = seconds;
  return r;
}

FakeHttpServer::Response FakeHttpServer::Response::oversize(qint64 size, bool chunked) {
  Response r = json(QByteArray(std::max<qint64>(size, 0), ' '));
  r.chunked = chunked;
  return r;
}

FakeHttpServer::Response FakeHttpServer::Response::cutOffAnswer(const QByteArray& body) {
  Response r = json(body);
  r.cutOff = true;
  return r;
}

FakeHttpServer::Response FakeHttpServer::Response::endlessBody(Framing framing, int status) {
  // A type that httplib never compresses on its own, so the bytes go out as they are.
  Response r = bytes(QByteArray(64 * 1024, 'x'), "application/octet-stream");
  r.status = status;
  r.endless = true;
  r.chunked = framing == Framing::Chunked;
  r.unannounced = framing == Framing::Unannounced;
  return r;
}

FakeHttpServer::Response FakeHttpServer::Response::shortOf(qint64 announced, const QByteArray& sent) {
  Response r = bytes(sent, "application/octet-stream");
  r.announcedBytes = announced;
  return r;
}

FakeHttpServer::Response FakeHttpServer::Response::gzipBomb(qint64 expandedBytes, const QByteArray& contentType) {
  z_stream stream{};
  // 15 + 16: a gzip wrapper around the deflate stream.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  static const QByteArray zeros(1 << 20, '\0');
  QByteArray packed;
  char out[64 * 1024];
  qint64 left = expandedBytes;
  int flush = Z_NO_FLUSH;
  do {
    const qint64 n = std::min<qint64>(left, zeros.size());
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    stream.avail_in = static_cast<uInt>(n);
    left -= n;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = sizeof out;
      deflate(&stream, flush);
      packed.append(out, static_cast<qsizetype>(sizeof out - stream.avail_out));
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  return bytes(packed, contentType).withHeader("Content-Encoding", "gzip");
}

FakeHttpServer::FakeHttpServer() : state_(std::make_unique<State>()) {
  State& s = *state_;
  // One request per connection: a stop never waits for an idle kept-alive one.
  s.server.set_keep_alive_max_count(1);
  s.server.set_payload_max_length(64 * 1024 * 1024);
  const auto handler = [&s](const httplib::Request& in, httplib::Response& res) { s.answer(in, res); };
  s.server.Get(".*", handler);
  s.server.Post(".*", handler);
  s.server.Put(".*", handler);
  s.server.Delete(".*", handler);
  s.server.Patch(".*", handler);
  s.port = s.server.bind_to_any_port("127.0.0.1");
  // Connections made before the thread reaches accept() wait in the backlog; but a
  // stop() before the loop runs would be lost, so wait until it does.
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpServer::~FakeHttpServer() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
  }
  state_->stopped.notify_all();
  state_->server.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

int FakeHttpServer::port() const { return state_->port; }

QString FakeHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(state_->port); }

QUrl FakeHttpServer::url(const QString& pathAndQuery) const { return QUrl(baseUrl() + pathAndQuery); }

void FakeHttpServer::route(const QString& path, Handler handler) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->routes.insert(path, std::move(handler));
}

void FakeHttpServer::serve(const QString& path, const Response& response) {
  route(path, [response](const Request&) { return response; });
}

void FakeHttpServer::unroute(const QString& path) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->routes.remove(path);
}

QList<FakeHttpServer::Request> FakeHttpServer::requests() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->log;
}

int FakeHttpServer::requestCount(const QString& path) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  int n = 0;
  for (const Request& r : state_->log) n += r.path == path ? 1 : 0;
  return n;
}

qint64 FakeHttpServer::bytesSent(const QString& path) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->sent.value(path);
}

int FakeHttpServer::answersInProgress() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->inProgress;
}

void FakeHttpServer::clearLog() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->log.clear();
}
