#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

#include "image/ImageSaver.h"

class QEventLoop;
class QProgressDialog;
class QWidget;

// Runs a save on a thread of its own while the program's events go on, so that the windows stay
// painted. For the first half second user input waits (it reaches the windows afterwards); then a
// progress dialog with the share done and a Cancel button appears, modal to the whole program.
// Cancel (the button, closing the dialog, or Cancel()) stops the save at its next step, which
// then writes nothing.
class TSaveWait : public QObject {
 public:
  // How long the save goes before the dialog appears, in milliseconds.
  static constexpr int kDialogDelayMs = 500;

  TSaveWait(QWidget* parent, QString caption, QString cancelText);
  ~TSaveWait() override;

  // Runs work on a thread of its own with the progress it is to tell, and returns when it is
  // over; throws what work threw (ESaveCancelled from a save that was cancelled).
  void Run(const std::function<void(const TSaveProgress&)>& work);
  // Asks the save to stop.
  void Cancel();
  // The dialog while it is shown, else null (for tests).
  QProgressDialog* Dialog() const { return FDialog; }

 private:
  QWidget* FParent;
  QString FCaption, FCancelText;
  QEventLoop* FLoop = nullptr;
  QProgressDialog* FDialog = nullptr;
  std::atomic<bool> FCancelled{false};
};
