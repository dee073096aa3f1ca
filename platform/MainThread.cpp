#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

bool MainThread::isMainThread() {
  auto* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void MainThread::post(std::function<void()> call) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) {
    call();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

void MainThread::postAndWait(std::function<void()> call) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr || isMainThread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(call), Qt::BlockingQueuedConnection);
}
