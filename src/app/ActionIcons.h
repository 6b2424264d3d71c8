#pragma once

#include <QIcon>
#include <QImage>

// The pictures of the main window's actions (tool bar 24 x 24, menus 16 x 16) and the program icon.
enum class TActionIcon {
  Open,
  Save,
  Undo,
  Redo,
  Quit,
  ComparisonWindow,  // before/after blend of the retouched picture
  SaveSpot,          // store the brush size and intensity of the category
  UsedProducts,      // list of the products used
  Help,
  ContextHelp,  // pointer with a question mark
  About,
  ProgramIcon
};

// The icon drawn in code, with one pixmap of 16, 24, 32 and 48 device pixels each, every size drawn on
// its own pixel grid so that the small ones stay crisp. Icons are built once on first use and then
// shared; call only on the user-interface thread after the QGuiApplication exists.
QIcon ActionIcon(TActionIcon which);

// The picture drawn at any size in device pixels (size x size, transparent background), as the
// icon's own sizes are drawn; for the installed program icons.
QImage DrawnIconImage(TActionIcon which, int size);
