// The application's passage between foreground and background, and its end, as the
// screens hear about them. On a desktop, focus comes and goes all the time: only the
// application window being minimised or hidden (or a platform reporting the whole
// application hidden or suspended) counts as entering the background, and its
// return as coming back to the foreground. willTerminate() comes before the program
// lets go of its files, so a screen can still finish what it writes; it may come
// twice (from the application delegate, then from Qt's quit), so receivers treat a
// repeat as nothing new. Main thread only.
#pragma once

#include <QObject>

class ApplicationEvents : public QObject {
  Q_OBJECT

 public:
  static ApplicationEvents& shared();

  bool isInBackground() const { return windowHidden_ || applicationHidden_; }

  // The application window went off screen (minimised, hidden) or came back.
  void windowVisibilityChanged(bool onScreen);
  // Qt's state of the whole application: only hidden and suspended count.
  void applicationStateChanged(Qt::ApplicationState state);
  // The program is about to end.
  void postWillTerminate();

 signals:
  void didEnterBackground();
  void willEnterForeground();
  void willTerminate();

 private:
  ApplicationEvents();
  void update(bool wasInBackground);

  bool windowHidden_ = false;
  bool applicationHidden_ = false;
};
