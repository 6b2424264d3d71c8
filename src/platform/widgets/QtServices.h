#pragma once

// Fills Services() with the Qt versions: MessageDlg shows a QMessageBox centred on the screen,
// FatalStop ends the process at once, ShellOpen opens http, https and mailto addresses and
// existing local files with the desktop's handler. FreeBytes stays as it is.
// Needs a QApplication.
void InstallQtServices();
