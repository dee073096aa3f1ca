// Gets the face model and the renderer ready in the background once the application
// has drawn its first screen, so that the first photo costs what later ones cost: the
// face model is read (or its cache written), and the renderer draws a picture of the
// working size once, which compiles its drawing code and leaves a ready context in
// the pool. Started at most once per process; the work runs as BackgroundThreads, so
// the program waits for it before it ends. Main thread.
#pragma once

#include <QPointer>
#include <QWidget>

class EngineWarmUp : public QObject {
  Q_OBJECT

 public:
  // Starts once `window` has painted for the first time (at once when it is gone).
  static void startAfterFirstPaint(QWidget* window);
  // Starts now, unless it has started before.
  static void start();
  static bool hasStarted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit EngineWarmUp(QWidget* window);

  QPointer<QWidget> window_;
};
