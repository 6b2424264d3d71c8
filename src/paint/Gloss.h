#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Bitmap32.h"
#include "platform/core/Geometry.h"

// Gloss marks of the picture being painted: one byte per pixel, 0 unmarked, 1 marked, indexed
// [x][y] (cells of one column lie next to each other). Marks are set by MarkGloss during a stroke
// and accumulate until Clear.
class TGlossMatrix {
 public:
  TGlossMatrix() = default;
  // width x height cells, all 0.
  TGlossMatrix(int width, int height) { SetSize(width, height); }

  // New size, every cell 0; a zero or negative side gives an empty matrix.
  void SetSize(int width, int height);
  void Clear();

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  uint8_t operator()(int x, int y) const { return FCells[size_t(x) * FHeight + y]; }
  uint8_t& operator()(int x, int y) { return FCells[size_t(x) * FHeight + y]; }
  // The Height() cells of column x, top to bottom.
  const uint8_t* Column(int x) const { return FCells.data() + size_t(x) * FHeight; }

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<uint8_t> FCells;
};

// Gloss constants: the spot's square is blurred with kGlossBlurRadius; a pixel is a highlight
// candidate when its channel mean exceeds the blurred mean by more than kGlossBrightnessMargin and
// IsGlossCandidate(x, y, orig, kGlossRingStep, kGlossRingCount, kGlossDarkShare) holds.
constexpr int kGlossBlurRadius = 10;
constexpr int kGlossBrightnessMargin = 5;
constexpr int kGlossRingStep = 3;
constexpr int kGlossRingCount = 2;
constexpr double kGlossDarkShare = 0.8;

// Round((red + green + blue) / 3), half to even (a third is never a tie).
constexpr int ChannelMean(TColor32 c) {
  return (RedComponent(c) + GreenComponent(c) + BlueComponent(c) + 1) / 3;
}

// The brightness test of the marking pass for the channel sums of the photograph's pixel (sumOrig)
// and of its blurred pixel (sumBlur): sumOrig / 3 - sumBlur / 3 > 5, the quotients and their
// difference taken in extended precision. This is sumOrig - sumBlur > 15 except for 24 pairs with a
// difference of exactly 15, where the rounded thirds give a result just above 5.
bool ExceedsBrightnessMargin(int sumOrig, int sumBlur);

// True when more than ratio of the samples on a square ring around (x, y) are darker than the
// pixel itself, for the first qualifying ring at Chebyshev distance step * k, k = 1 .. rings
// (none when rings <= 0). Brightness is ChannelMean. A ring is clamped into the bitmap and walked
// along its four edges with every corner visited twice, so a clamped ring repeats samples; each
// visit counts. (x, y) must lie inside bitmap.
bool IsGlossCandidate(int x, int y, const TBitmap32& bitmap, int step, int rings, double ratio);

// The marking pass of a paint-mode spot with gloss: square (bitmap pixels, right/bottom exclusive,
// inside orig) is copied out of orig and box-blurred with kGlossBlurRadius, so the blur window is
// cut at the square's edges; every pixel of the square that passes ExceedsBrightnessMargin against
// its blurred pixel and the ring test on orig is marked in gloss (same size as orig). Existing
// marks stay.
void MarkGloss(const TBitmap32& orig, const TRect& square, TGlossMatrix& gloss);

// The lightening pass of a paint-mode spot with gloss strength glossStrength > 0: every marked
// pixel of square (as MarkGloss) strictly inside the disc of radius r around center (bitmap pixels)
// gets a higher HSL lightness in layer, depending on the unmarked cells n among its 9-cell
// neighbourhood (clamped to the matrix, clamped cells counted again): with k = glossStrength / 512
// and m = n + 1, L := min((10 - m) * k + L, 1 - m * 25/256) in single precision, never below the old
// L; hue, saturation (single-precision HSL of the platform) and alpha are kept.
void LightenGloss(const TRect& square, TPoint center, int r, int glossStrength, TBitmap32& layer,
                  const TGlossMatrix& gloss);
