#include "platform/ui/ApplicationEvents.h"

#include <QGuiApplication>

ApplicationEvents& ApplicationEvents::shared() {
  static ApplicationEvents* events = new ApplicationEvents;
  return *events;
}

ApplicationEvents::ApplicationEvents() {
  if (qGuiApp == nullptr) return;
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { applicationStateChanged(state); });
  // A quit that does not pass through the application delegate still warns.
  connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] { postWillTerminate(); });
}

void ApplicationEvents::windowVisibilityChanged(bool onScreen) {
  const bool was = isInBackground();
  windowHidden_ = !onScreen;
  update(was);
}

void ApplicationEvents::applicationStateChanged(Qt::ApplicationState state) {
  const bool was = isInBackground();
  applicationHidden_ = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
  update(was);
}

void ApplicationEvents::update(bool wasInBackground) {
  const bool now = isInBackground();
  if (now == wasInBackground) return;
  if (now) {
    emit didEnterBackground();
  } else {
    emit willEnterForeground();
  }
}

void ApplicationEvents::postWillTerminate() { emit willTerminate(); }
