#pragma once
// Header only: test support of widget tests, which link Qt (the support library does not).
#include <QtTest/qtestmouse.h>

#include <QCoreApplication>
#include <QPoint>
#include <QWidget>
#include <QWindow>
#include <initializer_list>

// Pointer events as the window system hands them to Qt: Qt tracks the buttons, detects double
// clicks and delivers to the widget under the pointer (or the one holding the press). Points are
// in the target widget's pixels. Timestamps only grow over the whole run, so that Qt's
// double-click detection sees exactly the presses a test means as one.
class TPointer {
 public:
  explicit TPointer(QWidget* target) : FTarget(target) {}
  // gap: milliseconds since the previous event; a short gap after a click makes a double click.
  void Press(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = {}, int gap = 1000) {
    FButtons |= b;
    Send(p, b, QEvent::MouseButtonPress, m, gap);
  }
  void Release(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = {}) {
    FButtons &= ~Qt::MouseButtons(b);
    Send(p, b, QEvent::MouseButtonRelease, m, 10);
  }
  void Move(QPoint p, Qt::KeyboardModifiers m = {}) { Send(p, Qt::NoButton, QEvent::MouseMove, m, 10); }
  // Press at the first point, moves to the others, release at the last.
  void Stroke(Qt::MouseButton b, std::initializer_list<QPoint> points) {
    if (points.size() == 0) return;
    Press(b, *points.begin());
    for (auto p = points.begin() + 1; p != points.end(); ++p) Move(*p);
    Release(b, *(points.end() - 1));
  }

 private:
  static int& Time() {
    static int time = 200000;
    return time;
  }
  void Send(QPoint p, Qt::MouseButton b, QEvent::Type type, Qt::KeyboardModifiers m, int gap) {
    QWindow* window = FTarget->window()->windowHandle();
    const QPointF local = FTarget->mapTo(FTarget->window(), p);
    Time() += gap;
    qt_handleMouseEvent(window, local, window->mapToGlobal(local), FButtons, b, type, m, Time());
    QCoreApplication::processEvents();
  }

  QWidget* FTarget;
  Qt::MouseButtons FButtons;
};
