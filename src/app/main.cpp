#include <QApplication>
#include <QFile>
#include <stdexcept>
#include <vector>

#include "app/ErrorMessages.h"
#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "app/ThemedIcons.h"
#include "decoder/DecoderPool.h"
#include "decoder/DecoderSource.h"
#include "exchange/ui/ExchangeQtDialogs.h"
#include "platform/core/Files.h"
#include "platform/core/MessageTexts.h"
#include "platform/core/Services.h"
#include "platform/widgets/QtServices.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kosmara");
  // No display name: Qt would append it to every window title, which already names the window.
  // The desktop file name ties the windows to the desktop entry (its icon, the Wayland app id).
  QGuiApplication::setDesktopFileName("org.kosmara.Kosmara");
  QApplication::setApplicationVersion(KOSMARA_VERSION);
  QApplication::setWindowIcon(ThemedActionIcon(TActionIcon::ProgramIcon));
  InstallQtServices();
  InstallExchangeQtDialogs();
  // Parameters after the program name, as the file system names them (Qt's own options removed).
  std::vector<std::string> parameters;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i)
    parameters.push_back(QFile::encodeName(arguments[i]).toStdString());
  // Pictures from outside are decoded by the decoder program beside this one, never in here; the
  // first picture need not wait for it to load. The main window waits for each with its progress
  // dialog (a picture asked for before the window is there waits without).
  TDecoderPool decoders(DecoderProgramBeside());
  std::unique_ptr<TKosmaraWindows> windows;
  TDecoderSource pictures(decoders, {}, [&windows](TDecoderJob& job) {
    if (windows) windows->FormMain()->WaitForDecoder(job);
  });
  try {
    windows = std::make_unique<TKosmaraWindows>(pictures, ProgramFolder(), std::move(parameters));
  } catch (const std::runtime_error& e) {
    // The language is chosen first thing at the main window's creation, so this speaks it too.
    Services().MessageDlg(MessageFor(e, TErrorTask::Start), TMsgDlgType::mtError, mbOK);
    return 1;
  }
  decoders.StartAhead();
  windows->FormMain()->show();
  const int code = QApplication::exec();
  windows.reset();  // before the source it decodes through
  return code;
}
