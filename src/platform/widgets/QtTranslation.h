#pragma once
#include <string>

// Qt's own texts in the interface language: the standard buttons of message boxes, the file
// dialog, the context menus of text fields and the key names of shortcuts ("Strg+O"). Loads
// qtbase_<language>.qm from Qt's translations folder (Debian: qt6-translations-l10n) in place of
// the catalogue loaded before, and makes locale ("de_DE", "en") the default QLocale, so that
// dates and numbers are written as that language writes them. Widgets are told of the change
// (QEvent::LanguageChange). Returns whether a catalogue was loaded; without one Qt's texts stay
// English.
bool ApplyQtLanguage(const std::string& locale);
