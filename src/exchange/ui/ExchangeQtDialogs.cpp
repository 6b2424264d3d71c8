/*
 * Fills the two callbacks of the shared ExchangeDialogs() object with functions that run a modal
 * Qt dialog and return the chosen path, or nullopt on cancel or an empty selection.
 */
#include "exchange/ui/ExchangeQtDialogs.h"

#include <QFileDialog>

#include "exchange/ExchangeDialogs.h"
#include "exchange/ui/FolderDialog.h"
#include "platform/widgets/FileDialogCompletion.h"

void InstallExchangeQtDialogs() {
  // Must stay a reference: callbacks set on a copy would be lost on return.
  TExchangeDialogs& dialogs = ExchangeDialogs();
  dialogs.SaveFileName = []() -> std::optional<std::string> {
    // The desktop's own save dialog where the platform offers one.
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    CloseCompletionWithDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
  };
  dialogs.SelectDirectory = []() -> std::optional<std::string> {
    TFolderDialog dialog;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
  };
}
