#pragma once
// #include <QPainter> is not an include: the comment is left alone.
#include "document/History.h"
  #  include   "../palette/ui/Glyph.h"  // wrong
