/*
 * The worker thread and the event loop in Run share only local variables and the cancel flag. The
 * worker reports through atomics, and two timers on the calling thread read them and handle the
 * dialog, so the worker touches no widget.
 */
#include "app/SaveWait.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <exception>
#include <memory>
#include <thread>

#include "app/WaitDialog.h"

TSaveWait::TSaveWait(QWidget* parent, QString caption, QString cancelText)
    : FParent(parent), FCaption(std::move(caption)), FCancelText(std::move(cancelText)) {}

TSaveWait::~TSaveWait() = default;

void TSaveWait::Run(const std::function<void(const TSaveProgress&)>& work) {
  QEventLoop loop;
  FLoop = &loop;
  std::atomic<int> permille{0};
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  // The share done in thousandths; -1 while the save cannot tell.
  const TSaveProgress progress = [&](double share) {
    // A share of 0.5 is stored as 500.
    permille = share < 0 ? -1 : int(std::clamp(share, 0.0, 1.0) * 1000);
    return !FCancelled.load();
  };
  std::thread worker([&] {
    try {
      work(progress);
    } catch (...) {
      // An exception leaving the thread function would end the program, so it is kept and rethrown
      // by the calling thread after the join.
      failure = std::current_exception();
    }
    // Set before the quit is posted, so that the woken loop finds it true and does not wait again.
    done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });

  std::unique_ptr<QProgressDialog> dialog;
  QTimer tell;
  const auto showProgress = [&] {
    const int now = permille;
    dialog->setMaximum(now < 0 ? 0 : 1000);  // a busy bar while the save cannot tell
    if (now >= 0) dialog->setValue(now);
  };
  connect(&tell, &QTimer::timeout, &loop, [&] {
    // The timer also ticks during the delay, before there is a dialog.
    if (dialog) showProgress();
  });
  tell.start(50);
  QTimer show;
  show.setSingleShot(true);
  show.setTimerType(Qt::PreciseTimer);
  connect(&show, &QTimer::timeout, &loop, [&] {
    dialog = MakeWaitDialog(FParent, FCaption, FCancelText, 1000);
    showProgress();
    connect(dialog.get(), &QProgressDialog::canceled, &loop, [this] { Cancel(); });
    dialog->show();
    FDialog = dialog.get();
    loop.quit();  // on with user input, which the modal dialog now keeps from the windows
  });
  show.start(kDialogDelayMs);

  while (!done) loop.exec(FDialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  // After the join the worker no longer uses the locals it holds by reference, and failure can be
  // read without a lock.
  worker.join();
  FDialog = nullptr;
  FLoop = nullptr;
  if (failure) std::rethrow_exception(failure);
}

// Only raises a flag; the save learns of it when its next progress call returns false.
void TSaveWait::Cancel() { FCancelled = true; }
