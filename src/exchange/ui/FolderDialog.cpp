/*
 * Lets the user pick or type a folder and creates a missing one in accept() before the base class
 * sees it. That order matters, since QFileDialog in Directory mode does not accept a path that
 * does not exist.
 */
#include "exchange/ui/FolderDialog.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/MessageTexts.h"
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
  // An existing path, even that of a plain file, gets no question and is left to the base class.
  if (chosen.size() == 1 && !chosen.first().isEmpty() && !QFileInfo::exists(chosen.first())) {
    const std::string folder = QDir::toNativeSeparators(chosen.first()).toStdString();
    if (Services().MessageDlg(
            FileMessage("FolderMissing", "This folder does not exist. Do you want to create it?", folder),
            TMsgDlgType::mtConfirmation, mbYes | mbNo) != TModalResult::mrYes)
      return;
    if (!QDir().mkpath(chosen.first())) {
      Services().MessageDlg(FileMessage("FolderNotCreated", "This folder cannot be created:", folder),
                            TMsgDlgType::mtError, mbOK);
      return;
    }
  }
  QFileDialog::accept();
}
