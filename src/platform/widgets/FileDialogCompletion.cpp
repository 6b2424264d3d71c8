/*
 * Hides the dialog's visible completion popups on its finished signal, looking the completers up
 * only then, so later ones count too.
 */
#include "platform/widgets/FileDialogCompletion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

void CloseCompletionWithDialog(QFileDialog* dialog) {
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
    for (QCompleter* completer : dialog->findChildren<QCompleter*>())
      if (completer->popup()->isVisible()) completer->popup()->hide();
  });
}
