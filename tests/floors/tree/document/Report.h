#pragma once
#include "document/History.h"
#include "palette/Palette.h"  // wrong: the circle palette -> document -> palette
