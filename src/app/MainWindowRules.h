#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Rounding.h"

// Pure rules of the main window, kept apart from the widgets so they can be checked by number.

// Window edge (Top or Left, screen pixels) from the stored value, so that at least half the
// window stays reachable: half := Round(size / 2); the result lies in [-half, screen - half],
// the lower bound applied first.
inline int ClampWindowEdge(int stored, int size, int screenSize) {
  const int half = static_cast<int>(RoundHalfEven(size / 2.0L));
  int v = stored;
  if (v < -half) v = -half;
  if (v > screenSize - half) v = screenSize - half;
  return v;
}

// True when the free bytes, divided by 3145782 in floating point and rounded half to even, are
// below 50 (fewer than 155716209 bytes).
inline bool IsDiskSpaceLow(uint64_t freeBytes) {
  return RoundHalfEven(static_cast<long double>(static_cast<double>(freeBytes) / 3145782.0)) < 50;
}

struct TCategoryExtent {
  bool Collapsed = false;
  int ItemCount = 0;
};

// Height of the category list in pixels: 25 per collapsed category, otherwise
// rows * 25 + 25 with rows = Trunc((items * 40 + 8) / listWidth + 1.0); cut to
// panelClientHeight - 2 when that is smaller.
inline int CategoryListHeight(const std::vector<TCategoryExtent>& categories, int listWidth,
                              int panelClientHeight) {
  int total = 0;
  for (const TCategoryExtent& c : categories) {
    if (c.Collapsed) {
      total += 25;
    } else {
      const double rows = (c.ItemCount * 40 + 8) / static_cast<double>(listWidth > 0 ? listWidth : 1) + 1.0;
      total += static_cast<int>(rows) * 25 + 25;
    }
  }
  if (panelClientHeight - 2 < total) total = panelClientHeight - 2;
  return total;
}
