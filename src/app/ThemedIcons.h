#pragma once

#include <QIcon>

#include "app/ActionIcons.h"

// The freedesktop icon name of an action picture ("document-open", ...), or null for Kosmara's
// own pictures that no icon theme has (comparison window, spot settings, used products).
const char* ThemeIconName(TActionIcon which);

// The icon of the desktop's icon theme under ThemeIconName, so that the program looks like the
// rest of the desktop; Kosmara's drawn icon (ActionIcon) where the theme has no such icon, where
// there is no theme, and for the pictures without a theme name. The program icon is looked up
// as "kosmara", the name it is installed under.
QIcon ThemedActionIcon(TActionIcon which);
