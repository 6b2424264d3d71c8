#pragma once
#include <cmath>
#include <cstdint>

// Round to the nearest integer, ties to even (banker's rounding), as used throughout Kosmara.
inline int64_t RoundHalfEven(long double v) {
  long double f = std::floor(v);
  long double diff = v - f;
  if (diff > 0.5L) return static_cast<int64_t>(f) + 1;
  if (diff < 0.5L) return static_cast<int64_t>(f);
  int64_t i = static_cast<int64_t>(f);
  return (i % 2 == 0) ? i : i + 1;
}
