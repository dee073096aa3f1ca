// Real input for journey tests: mouse presses, moves, releases and keys sent to the
// window through the window system, at window positions taken from where a widget
// shows on screen. Qt then routes each event as it routes a person's: to the widget
// on top at that point that takes mouse events. A control hidden under another, or
// one that takes no clicks, never gets the event, and the step that needed it fails.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace RealInput {

inline QWindow* handleOf(QWidget* widget) {
  QWidget* top = widget ? widget->window() : nullptr;
  return top ? top->windowHandle() : nullptr;
}

// Where a point of the widget (its centre by default) shows in its window.
inline QPoint inWindow(QWidget* widget, QPoint local) { return widget->mapTo(widget->window(), local); }
inline QPoint centreInWindow(QWidget* widget) { return inWindow(widget, widget->rect().center()); }

// The widget that a click at this window position reaches (mouse-transparent ones
// let it through), or null.
inline QWidget* widgetAt(QWidget* window, QPoint position) { return window->childAt(position); }

// True when a click anywhere on the widget (its centre and just inside each corner)
// reaches the widget or one of its children: nothing lies over any part of it.
inline bool wholeWithinReach(QWidget* widget) {
  if (!widget || !widget->isVisible()) return false;
  const QRect r = widget->rect().adjusted(3, 3, -3, -3);
  for (const QPoint p : {r.center(), r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
    QWidget* hit = widgetAt(widget->window(), inWindow(widget, p));
    if (hit == nullptr || (hit != widget && !widget->isAncestorOf(hit))) return false;
  }
  return true;
}

inline void clickAt(QWidget* window, QPoint position) {
  QWindow* handle = window->windowHandle();
  ASSERT_NE(handle, nullptr) << "the window is not shown";
  QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, position);
}

// A click where the widget shows: fails the test when it is not on screen.
inline void click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(widget->isVisible()) << "not on screen: " << widget->metaObject()->className();
  clickAt(widget->window(), centreInWindow(widget));
}

inline void press(QWidget* window, QPoint position) {
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, position);
}
inline void moveTo(QWidget* window, QPoint position) { QTest::mouseMove(window->windowHandle(), position); }
inline void release(QWidget* window, QPoint position) {
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, position);
}

inline void key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(window->windowHandle(), key, modifiers);
}

// The mouse wheel turned by `notches` over a window position: positive turns away
// from the user, which scrolls content down into view from above. Given to the
// window, which hands it to the widget under that point as it does a person's.
inline void wheelAt(QWidget* window, QPoint position, int notches) {
  QWindow* handle = window->windowHandle();
  ASSERT_NE(handle, nullptr) << "the window is not shown";
  QWheelEvent event(QPointF(position), handle->mapToGlobal(QPointF(position)), QPoint(), QPoint(0, 120 * notches),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(handle, &event);
}

}  // namespace RealInput
