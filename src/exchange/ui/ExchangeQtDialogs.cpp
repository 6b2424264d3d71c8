#include "exchange/ui/ExchangeQtDialogs.h"

#include <QFileDialog>

#include "exchange/ExchangeDialogs.h"
#include "exchange/ui/FolderDialog.h"

void InstallExchangeQtDialogs() {
  TExchangeDialogs& dialogs = ExchangeDialogs();
  dialogs.SaveFileName = []() -> std::optional<std::string> {
    const QString file = QFileDialog::getSaveFileName();
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
  };
  dialogs.SelectDirectory = []() -> std::optional<std::string> {
    TFolderDialog dialog;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
  };
}
