#pragma once
#include <cstdint>
#include <vector>

// Float estimates of the falloff t = 1 - (D / r)^w of a spot, D = sqrt(dx^2 + dy^2), over the disc
// D <= r, one row per |dy|. Only the float nearest t is kept: the colour kernel decides from it
// every rounding that does not lie near a tie (see SpotKernel.h). Rows are computed on first use,
// each for dx in its span -Span .. Span cut to the window dxFrom .. dxTo given at construction.
class TFalloffRows {
 public:
  TFalloffRows(int radius, uint8_t weight, int64_t dxFrom, int64_t dxTo);

  int Radius() const { return FRadius; }
  uint8_t Weight() const { return FWeight; }
  bool Covers(int64_t dxFrom, int64_t dxTo) const { return dxFrom >= FDxFrom && dxTo <= FDxTo; }

  // floor(sqrt(r^2 - ady^2)) for 0 <= ady <= r: the disc's half width in row ady.
  int64_t Span(int64_t ady) const;
  // Row ady (0 .. r): Values[dx - DxFrom] is the estimate at dx for DxFrom <= dx <= DxTo, the span
  // cut to the window (empty when DxFrom > DxTo).
  struct TRow {
    const float* Values;
    int64_t DxFrom, DxTo;
  };
  TRow Row(int64_t ady);

 private:
  int FRadius;
  uint8_t FWeight;
  int64_t FDxFrom, FDxTo;
  std::vector<std::vector<float>> FRows;
  std::vector<double> FWork;
};
