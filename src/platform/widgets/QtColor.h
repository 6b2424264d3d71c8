#pragma once
#include <QColor>

#include "platform/core/Color32.h"

// A Windows colour value as a Qt colour, through Color32FromWinColor (system colours resolved,
// opaque).
QColor QColorFromWinColor(TColor c);
