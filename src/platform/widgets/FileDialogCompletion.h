#pragma once

class QFileDialog;

// Qt's own file dialog, used where the platform offers none of its own, shows the names that
// complete a typed path in a list that is a window of its own. Confirmed with Enter, the dialog
// closes and the list would stay standing over the window until the next click. From this call
// on, every completion list of the dialog closes whenever the dialog does. The platform's own
// dialog is left as it is.
void CloseCompletionWithDialog(QFileDialog* dialog);
