#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Bitmap32Storage.h"
#include "platform/core/Color32.h"
#include "platform/core/Geometry.h"

enum class TDrawMode { dmOpaque, dmBlend };
enum class TCombineMode { cmBlend, cmMerge };
enum class TResamplerKind { rkNearest, rkLinear };

// x / 255 rounded to the nearest integer, exact for 0 <= x <= 65535 (ties cannot occur).
constexpr uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Merges foreground f over background b, f's alpha first scaled by masterAlpha. With integer
// rounding to nearest (Div255 and a rounded quotient):
//   Fa = Div255(alpha(f) * masterAlpha), Ba = alpha(b)
//   Fa = 0   -> b unchanged;   Fa = 255 -> f
//   Ra = Fa + Ba - Div255(Fa * Ba)              result alpha
//   W  = round(Fa * 255 / Ra)                   weight of f's colour
//   C  = Div255(Cf * W + Cb * (255 - W))        per colour channel
// An opaque background gives Ra = 255 and W = Fa.
TColor32 MergePixel(TColor32 f, TColor32 b, uint8_t masterAlpha = 255);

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
  // Size, pixels and the blend settings (draw mode, combine mode, master alpha, outer colour,
  // resampler kind).
  void Assign(const TBitmap32& src);

  // w x h pixels that the bitmap does not own (see TBitmap32Storage), at least w * h of them;
  // the blend settings stay. SetSize, Assign, AssignPixels and LoadFromFile give it a buffer of
  // its own again.
  void Adopt(int w, int h, TBitmap32Storage storage);
  bool PixelsAdopted() const { return FBits.Adopted(); }

  TColor32* Bits() { return FBits.Data(); }
  const TColor32* Bits() const { return FBits.Data(); }
  TColor32* ScanLine(int y) { return FBits.Data() + size_t(y) * FWidth; }
  const TColor32* ScanLine(int y) const { return FBits.Data() + size_t(y) * FWidth; }
  TColor32 Pixel(int x, int y) const { return FBits.Data()[size_t(y) * FWidth + x]; }
  void SetPixel(int x, int y, TColor32 c) { FBits.Data()[size_t(y) * FWidth + x] = c; }

  void Clear(TColor32 c);
  // Sets (does not blend) the pixels of (x1, y1)-(x2, y2), right/bottom exclusive, clipped.
  void FillRectS(int x1, int y1, int x2, int y2, TColor32 c);
  // Draws srcRect of this bitmap into dstRect of dst (nearest-neighbour by pixel centres when
  // the sizes differ), clipped to both bitmaps, in this bitmap's draw mode: opaque copies; blend
  // combines each source pixel with the destination by its alpha scaled by MasterAlpha. Merge
  // combine mode is MergePixel; blend combine mode takes the destination colour as opaque
  // (W = Fa, result alpha Ra as in MergePixel), the same result on an opaque destination.
  void DrawTo(TBitmap32& dst, const TRect& dstRect, const TRect& srcRect) const;
  void DrawTo(TBitmap32& dst, int dstX, int dstY) const;
  // The nearest-neighbour step under DrawTo, for callers with their own mapping: destination
  // pixel (dstX + i, dstY + j) shows source pixel (columns[i], rows[j]), combined as DrawTo
  // does. Destination pixels outside dst are skipped. Throws std::out_of_range when an index
  // lies outside this bitmap.
  void DrawNearest(TBitmap32& dst, int dstX, int dstY, std::span<const int> columns,
                   std::span<const int> rows) const;

  // Pen position in pixels (floating point).
  void MoveToF(float x, float y);
  // Clipped anti-aliased line from the pen position to (x, y) in 16.16 fixed point (bitmap
  // pixels, integer coordinates at pixel centres), in PenColor merged by its alpha times the
  // coverage; (x, y) becomes the pen position. The end point's column (row for steep lines) is
  // left to the next segment, so joined lines do not blend their shared point twice.
  void LineToXS(int32_t x, int32_t y);

  // 32-bit BMP, 54-byte header (negative height: rows top to bottom), blue, green, red, alpha per
  // pixel, written through WriteFileAtomically without waiting for the disk (a scratch file). A
  // link at fileName is refused, never followed.
  // Throws EFileError (Files.h).
  void SaveToFile(const std::string& fileName) const;
  // Reads a BMP written by SaveToFile (and plain 24/32-bit BI_RGB BMPs, either row order; 24-bit
  // pixels get alpha 255, 32-bit ones keep theirs). The file must be exactly as long as its header
  // says (pixel offset plus rows); a link is refused, never followed. Anything else throws
  // EFileError (Error() the system's errno when it refused, 0 for a file not as written) and
  // leaves the bitmap unchanged.
  void LoadFromFile(const std::string& fileName);
  // LoadFromFile into the pixel memory this bitmap already has when the size is the same (no new
  // memory to allocate and fault in): for scratch bitmaps read again and again. On failure the
  // bitmap is left empty instead of unchanged.
  void LoadFromFileReusing(const std::string& fileName);

  TDrawMode DrawMode = TDrawMode::dmOpaque;
  TCombineMode CombineMode = TCombineMode::cmBlend;
  uint8_t MasterAlpha = 255;
  TColor32 OuterColor = 0;
  TResamplerKind Resampler = TResamplerKind::rkNearest;
  TColor32 PenColor = 0xFFFFFFFF;

 private:
  int FWidth = 0;
  int FHeight = 0;
  TBitmap32Storage FBits;
  float FPenX = 0, FPenY = 0;
  void ReadBmpFile(const std::string& fileName, bool reuse);

 public:
  // Size and pixels of src only: this bitmap keeps its blend settings (draw mode, combine mode,
  // master alpha, outer colour, resampler) and its pen. For a bitmap whose role fixes how it is
  // drawn, such as the view's picture or the working copy, when it takes new pixels.
  void AssignPixels(const TBitmap32& src);
};
