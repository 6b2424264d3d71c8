#pragma once
#include <cstdint>
#include <vector>

// The second rounding of a spot pixel, IntensityChannel(mixed, current, intensity), for one
// intensity, each (mixed, current) pair computed exactly on first use and remembered. Near a tie
// the result depends on extended-precision rounding of both products, so no float shortcut decides
// it; this table answers such pixels cheaply across the spots of a stroke.
class TIntensityRounding {
 public:
  explicit TIntensityRounding(double intensity);

  double Intensity() const { return FIntensity; }
  // mixed and current in 0 .. 255.
  uint8_t operator()(int mixed, int current) {
    int16_t& v = FTable[(mixed << 8) | current];
    if (v < 0) v = Compute(mixed, current);
    return uint8_t(v);
  }

 private:
  int16_t Compute(int mixed, int current) const;

  double FIntensity;
  std::vector<int16_t> FTable;  // -1: not computed yet
};
