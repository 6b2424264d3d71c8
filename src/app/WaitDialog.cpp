/*
 * Prepares a progress dialog that the caller shows, updates and closes.
 */
#include "app/WaitDialog.h"

#include <QLabel>
#include <QProgressDialog>

std::unique_ptr<QProgressDialog> MakeWaitDialog(QWidget* parent, const QString& caption,
                                                const QString& cancelText, int maximum) {
  auto dialog = std::make_unique<QProgressDialog>(caption, cancelText, 0, maximum, parent);
  auto* label = new QLabel(caption);  // the language file's text, as it stands
  label->setTextFormat(Qt::PlainText);
  // The dialog takes ownership of the label.
  dialog->setLabel(label);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->setMinimumDuration(0);
  // Otherwise reaching the maximum would reset and hide the dialog while the work is still
  // finishing.
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  return dialog;
}
