#pragma once
#include <cstdint>

#include "platform/core/Color32.h"

// The colour pass's inner loop. Both roundings of BlendSpotPixel are estimated in float, eight
// pixels at a time where the processor allows; the few pixels whose estimate lies too near a tie
// are flagged for the exact arithmetic, so the pass gives BlendSpotPixel's bits. The error bounds
// are worked out in SpotKernel.cpp.

// (v + 1.5 * 2^23) - 1.5 * 2^23 rounds a float |v| < 2^22 to an integer, ties to even.
inline float RoundFloatToEven(float v) {
  constexpr float kMagic = 12582912.0f;
  return (v + kMagic) - kMagic;
}

// The estimate of a rounding's argument a + (b - a) * factor, as the kernel computes it.
inline float BlendEstimate(float a, float b, float factor) { return a + (b - a) * factor; }

// How the kernel takes the second rounding, Round(m * I + (1 - I) * P), for one intensity I:
// - Exact: I is a multiple of 2^-12 in 0 .. 1. BlendEstimate(P, m, I) is then exact, ties included,
//   and so is the extended-precision value: RoundFloatToEven of it is the result.
// - Biased: I is the double nearest a hundredth k / 100 with 3 <= k <= 99 (as the sliders give).
//   Where (m - P) * k / 100 ends in exactly .5, the double I lies just above or below k / 100 and
//   decides the side; Factor is float(I) moved by 2^-16 toward that side, which carries the side
//   through the float estimate yet moves no other value across a .5 (they lie 0.01 or more away).
//   Hundredths 1 and 2 lie so close to their double that the extended rounding errors decide some
//   ties instead, so they are tie-checked.
// - TieChecked: anything else; estimates within 2^-13 of a .5 are flagged.
enum class TIntensityRule { Exact, Biased, TieChecked };
struct TIntensityEstimate {
  TIntensityRule Rule;
  float Factor;
};
TIntensityEstimate IntensityEstimateFor(double intensity);

struct TBlendConsts {
  float Sr, Sg, Sb;  // paint mode: the product colour's channels
  TIntensityEstimate Intensity;
  uint32_t Alpha;  // paint mode: spot alpha << 24
};

enum : uint8_t { kMixTie = 1, kIntensityTie = 2 };

// Blends count pixels of px in place: t holds the falloff estimates, src (restore mode) the
// photograph's pixels. A pixel whose estimate lies near a tie keeps its value and gets a flag
// (kMixTie: the first rounding, which then also undoes the second; kIntensityTie: the second only;
// its first rounding is then RoundFloatToEven(BlendEstimate(P, S, t))). Returns the flags of all
// pixels ORed.
int BlendRunPaint(TColor32* px, const float* t, int count, const TBlendConsts& k, uint32_t* flags);
int BlendRunRestore(TColor32* px, const TColor32* src, const float* t, int count, const TBlendConsts& k,
                    uint32_t* flags);
