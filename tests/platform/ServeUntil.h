// Waiting for work on another thread (a detection, an effect, a desktop query) that
// reports on the main thread: the main thread's queue is served, virtual time
// standing still, until the condition holds. The bound only ends a hung run.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

inline bool serveUntil(const std::function<bool()>& done) {
  QElapsedTimer bound;
  bound.start();
  while (!done()) {
    if (bound.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}
