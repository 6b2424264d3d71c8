/*
 * Supplies the exact channel arithmetic behind a table that is filled on demand, pair by pair.
 */
#include "paint/IntensityRounding.h"

#include "paint/SpotArithmetic.h"

TIntensityRounding::TIntensityRounding(double intensity) : FIntensity(intensity), FTable(256 * 256, -1) {}

int16_t TIntensityRounding::Compute(int mixed, int current) const {
  return int16_t(IntensityChannel(mixed, current, FIntensity));
}
