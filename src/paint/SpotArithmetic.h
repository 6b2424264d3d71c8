#pragma once
#include <cstdint>

// The exact arithmetic of one spot pixel (see BlendSpotPixel), one step at a time, for the fast
// kernels to fall back on where a float estimate lies too close to a rounding tie.

struct TFalloff {
  double T;          // 1 - d^w: the power by repeated multiplication in extended precision
  double OneMinusT;  // 1 - T, taken in extended precision and held as a double
};

TFalloff SpotFalloff(double distance, uint8_t weight);

// Round(source * T + current * OneMinusT), half to even, in extended precision.
int MixChannel(int source, int current, const TFalloff& falloff);

// Round(mixed * intensity + (1 - intensity) * current), half to even, in extended precision.
int IntensityChannel(int mixed, int current, double intensity);
