#include "exchange/ui/FolderDialog.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/Services.h"
#include "platform/widgets/FileDialogCompletion.h"

TFolderDialog::TFolderDialog(QWidget* parent) : QFileDialog(parent) {
  // The platform's own dialog cannot be asked to create a typed folder.
  setOption(QFileDialog::DontUseNativeDialog);
  setOption(QFileDialog::ShowDirsOnly);
  setFileMode(QFileDialog::Directory);
  setAcceptMode(QFileDialog::AcceptOpen);
  CloseCompletionWithDialog(this);
}

void TFolderDialog::accept() {
  const QStringList chosen = selectedFiles();
  if (chosen.size() == 1 && !chosen.first().isEmpty() && !QFileInfo::exists(chosen.first())) {
    const std::string folder = QDir::toNativeSeparators(chosen.first()).toStdString();
    if (Services().MessageDlg("The folder \"" + folder + "\" does not exist.\nDo you want to create it?",
                              TMsgDlgType::mtConfirmation, mbYes | mbNo) != TModalResult::mrYes)
      return;
    if (!QDir().mkpath(chosen.first())) {
      Services().MessageDlg("The folder \"" + folder + "\" cannot be created.", TMsgDlgType::mtError, mbOK);
      return;
    }
  }
  QFileDialog::accept();
}
