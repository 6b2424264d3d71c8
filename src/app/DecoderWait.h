#pragma once
#include <QObject>
#include <QString>

class QEventLoop;
class QProgressDialog;
class QWidget;
class TDecoderJob;

// Waits for a decoder job while the program's events go on. For the first half second user
// input waits (it reaches the windows afterwards); then a busy progress dialog with a Cancel
// button appears, modal to the whole program. Cancel (the button, closing the dialog, or Cancel())
// ends the helper at once; the wall-clock limit of DecoderLimits() ends it as too long.
class TDecoderWait : public QObject {
 public:
  // How long the decoding goes before the dialog appears, in milliseconds.
  static constexpr int kDialogDelayMs = 500;

  TDecoderWait(TDecoderJob& process, QWidget* parent, QString caption, QString cancelText);
  ~TDecoderWait() override;

  // Returns once the helper has ended or was ended; process.Result() then tells the outcome.
  void Run();
  // Ends the helper as cancelled; Run returns.
  void Cancel();
  TDecoderJob& Process() const { return FProcess; }
  // The dialog while it is shown, else null (for tests).
  QProgressDialog* Dialog() const { return FDialog; }

 private:
  TDecoderJob& FProcess;
  QWidget* FParent;
  QString FCaption, FCancelText;
  QEventLoop* FLoop = nullptr;
  QProgressDialog* FDialog = nullptr;
  bool FDone = false;
};
