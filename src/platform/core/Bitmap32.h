#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Color32.h"
#include "platform/core/Geometry.h"

enum class TDrawMode { dmOpaque, dmBlend };
enum class TCombineMode { cmBlend, cmMerge };
enum class TResamplerKind { rkNearest, rkLinear };

// Width x Height pixels, rows top to bottom, pixel (x, y) at index y * Width + x.
class TBitmap32 {
 public:
  TBitmap32() = default;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  TRect BoundsRect() const { return TRect{0, 0, FWidth, FHeight}; }

  // New size; every pixel becomes 0. A zero or negative side gives an empty bitmap.
  void SetSize(int w, int h);
  void SetSizeFrom(const TBitmap32& src);
  // Size, pixels and the blend settings (draw mode, combine mode, master alpha, outer colour,
  // resampler kind).
  void Assign(const TBitmap32& src);

  TColor32* Bits() { return FBits.data(); }
  const TColor32* Bits() const { return FBits.data(); }
  TColor32* ScanLine(int y) { return FBits.data() + size_t(y) * FWidth; }
  const TColor32* ScanLine(int y) const { return FBits.data() + size_t(y) * FWidth; }
  TColor32 Pixel(int x, int y) const { return FBits[size_t(y) * FWidth + x]; }
  void SetPixel(int x, int y, TColor32 c) { FBits[size_t(y) * FWidth + x] = c; }
  // Clipped access: outside the bitmap reads OuterColor and writes nothing.
  TColor32 PixelS(int x, int y) const;
  void SetPixelS(int x, int y, TColor32 c);

  void Clear(TColor32 c);
  // Sets (does not blend) the pixels of (x1, y1)-(x2, y2), right/bottom exclusive, clipped.
  void FillRectS(int x1, int y1, int x2, int y2, TColor32 c);
  // Draws srcRect of this bitmap into dstRect of dst (nearest-neighbour when the sizes differ),
  // clipped to both bitmaps, in this bitmap's draw mode: opaque copies; blend mixes each source
  // pixel over the destination by its alpha scaled by MasterAlpha (merge combine mode).
  void DrawTo(TBitmap32& dst, const TRect& dstRect, const TRect& srcRect) const;
  void DrawTo(TBitmap32& dst, int dstX, int dstY) const;

  // Pen position in pixels (floating point).
  void MoveToF(float x, float y);
  // Clipped anti-aliased line from the pen position to (x, y) in 16.16 fixed point, in PenColor
  // blended by its alpha; (x, y) becomes the pen position.
  void LineToXS(int32_t x, int32_t y);

  // 32-bit BMP, 54-byte header, bottom-up rows. Throws std::runtime_error when writing fails.
  void SaveToFile(const std::string& fileName) const;
  // Reads a BMP written by SaveToFile (and plain 24/32-bit BI_RGB BMPs); anything else throws
  // std::runtime_error and leaves the bitmap unchanged.
  void LoadFromFile(const std::string& fileName);

  TDrawMode DrawMode = TDrawMode::dmOpaque;
  TCombineMode CombineMode = TCombineMode::cmBlend;
  uint8_t MasterAlpha = 255;
  TColor32 OuterColor = 0;
  TResamplerKind Resampler = TResamplerKind::rkNearest;
  TColor32 PenColor = 0xFFFFFFFF;

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<TColor32> FBits;
  float FPenX = 0, FPenY = 0;
};
