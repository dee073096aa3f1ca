/*
 * Each connection gets one worker thread from the acceptor thread: it reads the request's path,
 * writes the scripted bytes and then the optional endless piece, and closes. The answers, byte
 * counts, in-progress count and open sockets all share one mutex. Destruction sets `stopping`,
 * joins the acceptor, shuts down every open socket so that blocked sends and receives return, then
 * joins the workers.
 */
#include "RawHttpServer.h"

#include <QMap>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <list>
#include <mutex>
#include <set>
#include <thread>

struct RawHttpServer::State {
  int listener = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  mutable std::mutex mutex;
  QMap<QString, Answer> answers;
  QMap<QString, qint64> sent;
  int inProgress = 0;
  std::set<int> open;  // connections a stop must wake
  std::list<std::thread> workers;

  // Writes all of `data`; false once the client is gone or the server stops.
  bool writeAll(int fd, const QString& path, const char* data, qsizetype size) {
    while (size > 0 && !stopping) {
      // MSG_NOSIGNAL makes a client that hung up produce an error return instead of SIGPIPE.
      const ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
      if (n <= 0) return false;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Counted after every send, so a test can watch an endless answer's total grow.
        sent[path] += n;
      }
      data += n;
      size -= n;
    }
    // Stopping partway leaves `size` above zero, which reports failure.
    return size == 0;
  }

  // The path of the request line, or an empty text when no whole request came.
  static QString readRequestPath(int fd) {
    QByteArray request;
    char buffer[4096];
    // Reads until the blank line that ends the headers, or until 64 KiB have come.
    while (!request.contains("\r\n\r\n") && request.size() < 64 * 1024) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return {};
      request.append(buffer, n);
    }
    // For "GET /a?b=1 HTTP/1.1" the target is "/a?b=1", so the path is "/a".
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    if (line.size() < 2) return {};
    const QByteArray target = line[1];
    const qsizetype query = target.indexOf('?');
    return QString::fromLatin1(query < 0 ? target : target.left(query));
  }

  void converse(int fd) {
    const QString path = readRequestPath(fd);
    Answer answer;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Counted as in progress even when no request came, and undone below on every path.
      answer = answers.value(path, Answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", {}});
      ++inProgress;
    }
    // An empty path means no whole request, so nothing is written.
    if (!path.isEmpty() && writeAll(fd, path, answer.bytes.constData(), answer.bytes.size()) &&
        !answer.endlessPiece.isEmpty()) {
      QByteArray piece = answer.endlessPiece;
      while (piece.size() < 64 * 1024) piece += piece;
      while (writeAll(fd, path, piece.constData(), piece.size())) {
      }
    }
    ::shutdown(fd, SHUT_WR);
    // The socket leaves `open` under the lock before it is closed, so the destructor never shuts
    // down a closed descriptor.
    std::lock_guard<std::mutex> lock(mutex);
    --inProgress;
    open.erase(fd);
    ::close(fd);
  }

  void acceptLoop() {
    while (!stopping) {
      pollfd waiting{listener, POLLIN, 0};
      // The 50 ms timeout lets the loop see `stopping` soon after it is set.
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(mutex);
      open.insert(fd);
      workers.emplace_back([this, fd] { converse(fd); });
    }
  }
};

RawHttpServer::RawHttpServer() : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname reads back.
  address.sin_port = 0;
  ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(s.listener, 256);
  socklen_t length = sizeof address;
  ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length);
  s.port = ntohs(address.sin_port);
  s.acceptor = std::thread([&s] { s.acceptLoop(); });
}

RawHttpServer::~RawHttpServer() {
  State& s = *state_;
  s.stopping = true;
  // The acceptor is joined first, so no worker is added while the workers are joined.
  s.acceptor.join();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const int fd : s.open) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& worker : s.workers) worker.join();
  ::close(s.listener);
}

QUrl RawHttpServer::url(const QString& path) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(state_->port).arg(path));
}

void RawHttpServer::serve(const QString& path, const Answer& answer) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->answers.insert(path, answer);
}

qint64 RawHttpServer::bytesSent(const QString& path) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->sent.value(path);
}

int RawHttpServer::answersInProgress() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->inProgress;
}
