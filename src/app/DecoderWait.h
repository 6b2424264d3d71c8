#pragma once
#include <QObject>
#include <QString>

class QEventLoop;
class QProgressDialog;
class QWidget;
class TDecoderProcess;

// Waits for a decoder process while the program's events go on. For the first half second user
// input waits (it reaches the windows afterwards); then a busy progress dialog with a Cancel
// button appears, modal to the whole program. Cancel (the button, closing the dialog, or Cancel())
// ends the helper at once; the wall-clock limit of DecoderLimits() ends it as too long.
class TDecoderWait : public QObject {
 public:
  // How long the decoding goes before the dialog appears, in milliseconds.
  static constexpr int kDialogDelayMs = 500;

  TDecoderWait(TDecoderProcess& process, QWidget* parent, QString caption, QString cancelText);
  ~TDecoderWait() override;

  // Returns once the helper has ended or was ended; process.Result() then tells the outcome.
  void Run();
  // Ends the helper as cancelled; Run returns.
  void Cancel();
  TDecoderProcess& Process() const { return FProcess; }
  // The dialog while it is shown, else null (for tests).
  QProgressDialog* Dialog() const { return FDialog; }

 private:
  TDecoderProcess& FProcess;
  QWidget* FParent;
  QString FCaption, FCancelText;
  QEventLoop* FLoop = nullptr;
  QProgressDialog* FDialog = nullptr;
  bool FDone = false;
};
