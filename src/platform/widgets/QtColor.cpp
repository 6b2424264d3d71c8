/*
 * Passes the converted value to Qt as 0xAARRGGBB, keeping its alpha.
 */
#include "platform/widgets/QtColor.h"

QColor QColorFromWinColor(TColor c) { return QColor::fromRgba(Color32FromWinColor(c)); }
