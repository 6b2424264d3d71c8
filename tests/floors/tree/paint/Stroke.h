#pragma once
// #include <QPainter> is not an include: the comment is left alone.
#include "document/History.h"  // wrong: paint sits below document
  #  include   "../palette/ui/Glyph.h"  // wrong
