#include "FakeHttpServer.h"

#include <httplib.h>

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
    if (response.cutOff) {
      res.set_content_provider(body->size() * 2, contentType,
                               [body](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;  // drops the connection
                                 sink.write(body->data(), body->size() / 2);
                                 return true;
                               });
    } else if (response.chunked) {
      res.set_chunked_content_provider(contentType, [body](size_t offset, httplib::DataSink& sink) {
        constexpr size_t kPiece = 64 * 1024;
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        return sink.write(body->data() + offset, std::min(kPiece, body->size() - offset));
      });
    } else {
      res.set_content(*body, contentType);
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

void FakeHttpServer::clearLog() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->log.clear();
}
