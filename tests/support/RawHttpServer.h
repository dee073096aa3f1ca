// A server on 127.0.0.1 (a free port) that answers each path with exactly the bytes
// a test scripts: the status line, the headers and the framing as given, for the
// answers a well-behaved server library never sends (headers that never end,
// lengths that contradict each other, broken chunks). An answer is its bytes, then
// optionally one piece repeated until the client hangs up or the server stops.
// Each connection takes one GET, gets its answer and is closed. Unscripted paths
// answer 404. The server runs on threads of its own; it stops when destroyed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>

class RawHttpServer {
 public:
  struct Answer {
    QByteArray bytes;         // written as they stand
    QByteArray endlessPiece;  // then this, again and again, when not empty
  };

  RawHttpServer();
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  QUrl url(const QString& path) const;
  void serve(const QString& path, const Answer& answer);
  // Bytes written for `path` so far, over every answer.
  qint64 bytesSent(const QString& path) const;
  // Answers still being written (an endless one ends when its client hangs up).
  int answersInProgress() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
