#include <QApplication>
#include <system_error>

#include "app/ActionIcons.h"
#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "platform/core/Files.h"
#include "platform/core/Services.h"
#include "platform/widgets/QtServices.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kosmara");
  QApplication::setApplicationDisplayName("Kosmara");
  QApplication::setApplicationVersion(KOSMARA_VERSION);
  QApplication::setWindowIcon(ActionIcon(TActionIcon::ProgramIcon));
  InstallQtServices();
  std::unique_ptr<TKosmaraWindows> windows;
  try {
    windows = std::make_unique<TKosmaraWindows>(ProgramFolder());
  } catch (const std::system_error& e) {
    Services().MessageDlg(std::string("Kosmara cannot start: ") + e.what(), TMsgDlgType::mtError, mbOK);
    return 1;
  }
  windows->FormMain()->show();
  return QApplication::exec();
}
