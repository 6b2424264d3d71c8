#pragma once
#include <QObject>
#include <functional>

// Sees every event that the application delivers, before its receiver does (an event filter on
// the application object while this lives). OnMessage returns true to mark the event handled:
// it then goes no further.
class TApplicationEvents : public QObject {
  Q_OBJECT

 public:
  explicit TApplicationEvents(QObject* owner);
  ~TApplicationEvents() override;

  std::function<bool(QObject* receiver, QEvent* event)> OnMessage;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
