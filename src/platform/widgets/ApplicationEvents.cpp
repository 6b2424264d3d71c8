/*
 * Filters the application's events while it lives and offers each to OnMessage; when that is unset
 * or returns false, the base class filter decides.
 */
#include "platform/widgets/ApplicationEvents.h"

#include <QCoreApplication>

TApplicationEvents::TApplicationEvents(QObject* owner) : QObject(owner) {
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

TApplicationEvents::~TApplicationEvents() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool TApplicationEvents::eventFilter(QObject* watched, QEvent* event) {
  if (OnMessage && OnMessage(watched, event)) return true;
  return QObject::eventFilter(watched, event);
}
