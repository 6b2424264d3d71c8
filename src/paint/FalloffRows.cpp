/*
 * Computes falloff estimates one row at a time and keeps each finished row, so a later request for
 * the same |dy| returns the stored floats. Span gives the row's half width, and Row cuts it to the
 * window and fills it through a scratch buffer shared by the rows.
 */
#include "paint/FalloffRows.h"

#include <algorithm>
#include <cmath>

TFalloffRows::TFalloffRows(int radius, uint8_t weight, int64_t dxFrom, int64_t dxTo)
    : FRadius(radius),
      FWeight(weight),
      FDxFrom(dxFrom),
      FDxTo(dxTo),
      FRows(size_t(std::max(radius, 0)) + 1) {}

int64_t TFalloffRows::Span(int64_t ady) const {
  const int64_t v = int64_t(FRadius) * FRadius - ady * ady;
  // The floating-point root is only a first guess; the loops settle it in integers, so that s * s
  // <= v < (s + 1) * (s + 1).
  int64_t s = int64_t(std::sqrt(double(v)));
  while (s * s > v) --s;
  while ((s + 1) * (s + 1) <= v) ++s;
  return s;
}

TFalloffRows::TRow TFalloffRows::Row(int64_t ady) {
  std::vector<float>& row = FRows[size_t(ady)];
  const int64_t span = Span(ady);
  const int64_t lo = std::max(-span, FDxFrom), hi = std::min(span, FDxTo);
  if (row.empty() && lo <= hi) {
    // The row is symmetric: estimate |dx| = adxFrom .. adxTo once.
    const int64_t adxFrom = lo > 0 ? lo : (hi < 0 ? -hi : 0), adxTo = std::max(-lo, hi);
    const size_t n = size_t(adxTo - adxFrom + 1);
    FWork.resize(2 * n);
    double* dist = FWork.data();
    double* power = dist + n;
    for (size_t i = 0; i < n; ++i) {
      const int64_t a = adxFrom + int64_t(i);
      dist[i] = std::sqrt(double(a * a + ady * ady)) / FRadius;
      power[i] = 1.0;
    }
    // Weight 0 skips this loop and leaves each power at 1, which makes the falloff 0 across the
    // row.
    for (int j = 0; j < FWeight; ++j)
      for (size_t i = 0; i < n; ++i) power[i] *= dist[i];
    row.resize(size_t(hi - lo + 1));
    for (int64_t dx = lo; dx <= hi; ++dx)
      row[size_t(dx - lo)] = float(1.0 - power[size_t(std::abs(dx) - adxFrom)]);
  }
  return {row.data(), lo, hi};
}
