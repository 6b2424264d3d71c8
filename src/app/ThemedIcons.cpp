/*
 * Looks up an action's picture in the desktop theme by name, with the program's own drawing as the
 * fallback.
 */
#include "app/ThemedIcons.h"

const char* ThemeIconName(TActionIcon which) {
  switch (which) {
    case TActionIcon::Open:
      return "document-open";
    case TActionIcon::Save:
      return "document-save";
    case TActionIcon::Undo:
      return "edit-undo";
    case TActionIcon::Redo:
      return "edit-redo";
    case TActionIcon::Quit:
      return "application-exit";
    case TActionIcon::Help:
      return "help-contents";
    case TActionIcon::ContextHelp:
      return "help-whatsthis";
    case TActionIcon::About:
      return "help-about";
    case TActionIcon::ProgramIcon:
      return "kosmara";
    // Listed without a default label, so that a compiler can warn when a new picture is not
    // handled here.
    case TActionIcon::ComparisonWindow:
    case TActionIcon::SaveSpot:
    case TActionIcon::UsedProducts:
      break;
  }
  return nullptr;
}

QIcon ThemedActionIcon(TActionIcon which) {
  const char* name = ThemeIconName(which);
  if (!name) return ActionIcon(which);
  // The second argument is what Qt returns when the theme lacks the name.
  return QIcon::fromTheme(QString::fromLatin1(name), ActionIcon(which));
}
