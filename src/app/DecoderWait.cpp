/*
 * Keeps a local event loop running until the decoder job finishes, runs out of time or is
 * cancelled. Those three paths set FDone and quit the loop; the display timer quits it with FDone
 * unset, so that Run enters it again with user input admitted.
 */
#include "app/DecoderWait.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "app/WaitDialog.h"
#include "decoder/DecoderJob.h"

TDecoderWait::TDecoderWait(TDecoderJob& process, QWidget* parent, QString caption, QString cancelText)
    : FProcess(process), FParent(parent), FCaption(std::move(caption)), FCancelText(std::move(cancelText)) {}

TDecoderWait::~TDecoderWait() = default;

void TDecoderWait::Run() {
  QEventLoop loop;
  FLoop = &loop;
  const auto end = [&] {
    FDone = true;
    loop.quit();
  };

  QSocketNotifier ready(FProcess.ReadyFd(), QSocketNotifier::Read);
  connect(&ready, &QSocketNotifier::activated, &loop, [&] {
    // Activation alone does not end the wait: while Finish() returns false, the loop goes on.
    if (FProcess.Finish()) {
      ready.setEnabled(false);
      end();
    }
  });
  QTimer wall;
  wall.setSingleShot(true);
  connect(&wall, &QTimer::timeout, &loop, [&] {
    FProcess.Kill(TDecoderFailure::TooLong);
    end();
  });
  // The limit is unsigned but QTimer takes an int, so larger values are held at INT_MAX.
  wall.start(int(std::min<unsigned>(DecoderLimits().WallMilliseconds, unsigned(INT_MAX))));

  std::unique_ptr<QProgressDialog> dialog;
  QTimer show;
  show.setSingleShot(true);
  show.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5 % early
  connect(&show, &QTimer::timeout, &loop, [&] {
    dialog = MakeWaitDialog(FParent, FCaption, FCancelText, 0);
    connect(dialog.get(), &QProgressDialog::canceled, &loop, [this] { Cancel(); });
    dialog->show();
    FDialog = dialog.get();
    loop.quit();  // on with user input, which the modal dialog now keeps from the windows
  });
  show.start(kDialogDelayMs);

  // The helper may have ended before the notifier was set up.
  if (FProcess.Finish()) FDone = true;
  while (!FDone) loop.exec(FDialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  // Both pointers refer to objects owned by this call and are cleared before those are destroyed.
  FDialog = nullptr;
  FLoop = nullptr;
}

void TDecoderWait::Cancel() {
  FProcess.Kill(TDecoderFailure::Cancelled);
  FDone = true;
  if (FLoop) FLoop->quit();
}
