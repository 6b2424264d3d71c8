#pragma once
#include <memory>
#include <string>

#include "platform/core/Services.h"

class QMessageBox;

// Fills Services() with the Qt versions: MessageDlg shows a QMessageBox centred on the screen,
// FatalStop ends the process at once, ShellOpen opens http, https and mailto addresses and
// existing local files with the desktop's handler. FreeBytes stays as it is.
// Needs a QApplication.
void InstallQtServices();

// The box MessageDlg shows, not yet shown: the type's icon and title (the title in the language
// of the message texts, MessageText), the text as plain text (it names files and paths) and the
// standard buttons (OK when none); Qt names the buttons in its own translation.
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, TMsgDlgType type,
                                            TMsgDlgButtons buttons);
