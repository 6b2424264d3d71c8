#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Bitmap32.h"

// Reduces a 24-bit picture (every pixel blue, green, red) whose rows arrive one at a time, top row
// first, to the bytes FreeImage_Rescale(dib, w, h, FILTER_BOX) gives for the whole picture: every
// row is filtered across into a row of w pixels rounded to bytes, then the filtered rows are
// combined down in FreeImage's order (its bottom-up row numbers, the lowest first) as soon as the
// last source row a destination row takes has arrived. Only the filtered rows that one destination
// row spans are kept, so the source picture never exists whole.
// For w <= source width and h <= source height (a reduction; either side may stay).
class TBoxReducer {
 public:
  // out must already have the destination size w x h; its rows are written as B, G, R, 255, top
  // row first, each as soon as it is complete.
  TBoxReducer(int srcWidth, int srcHeight, TBitmap32& out);

  // The next source row (rows top first): srcWidth pixels of three bytes.
  void AddRow(const uint8_t* bgr);
  // Source rows still expected.
  int RowsMissing() const { return FSrcHeight - FRowsIn; }

  // The box filter's contributions for a line of srcSize pixels reduced to dstSize, as FreeImage
  // weighs them: destination pixel u takes source pixels Left[u] .. Right[u] - 1 with the weights
  // Weight(u, 0 ..).
  struct TWeights {
    TWeights(unsigned dstSize, unsigned srcSize);
    double Weight(unsigned u, unsigned i) const { return Weights[size_t(u) * WindowSize + i]; }
    unsigned WindowSize;
    std::vector<unsigned> Left, Right;
    std::vector<double> Weights;
  };

 private:
  void FilterAcross(const uint8_t* bgr, uint8_t* out) const;
  void EmitReadyRows();

  int FSrcWidth, FSrcHeight, FDstWidth, FDstHeight;
  TBitmap32& FOut;
  TWeights FAcross, FDown;
  // Rows filtered across, source row t (top-down) in slot t % FDown.WindowSize.
  std::vector<uint8_t> FRing;
  std::vector<double> FSums;  // three per destination pixel of the row being combined
  int FRowsIn = 0;            // source rows added
  int FRowsOut = 0;           // destination rows written (top-down)
};
