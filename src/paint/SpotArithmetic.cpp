/*
 * Works one channel through spot blending in extended precision, from falloff pair to mix to
 * intensity blend.
 */
#include "paint/SpotArithmetic.h"

#include "platform/core/Rounding.h"

TFalloff SpotFalloff(double distance, uint8_t weight) {
  long double power = 1.0L;  // d^0 = 1, also for d = 0
  for (int i = 0; i < weight; ++i) power *= distance;
  const double t = double(1.0L - power);
  // Subtracts the already rounded t, so OneMinusT need not equal power.
  return {t, double(1.0L - t)};
}

int MixChannel(int source, int current, const TFalloff& falloff) {
  return int(RoundHalfEven(source * (long double)falloff.T + current * (long double)falloff.OneMinusT));
}

int IntensityChannel(int mixed, int current, double intensity) {
  return int(RoundHalfEven(mixed * (long double)intensity + (1.0L - intensity) * current));
}
