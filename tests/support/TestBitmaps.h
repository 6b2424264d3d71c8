#pragma once
#include <cstdint>

#include "platform/core/Bitmap32.h"

// Bitmaps made in memory for kernel tests.

// w x h pixels of colour c.
TBitmap32 Filled(int w, int h, TColor32 c);

// Pseudo-random pixels (every channel and alpha) from a fixed seed.
TBitmap32 Noise(int w, int h, uint32_t seed);
