#include "platform/core/Bitmap32.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/core/Files.h"

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace {

// kWeight[Fa][Ba] = round(Fa * 255 / Ra), the weight of the foreground colour in a merge.
const std::array<uint8_t, 256 * 256>& WeightTable() {
  static const std::array<uint8_t, 256 * 256> table = [] {
    std::array<uint8_t, 256 * 256> t{};
    for (uint32_t fa = 1; fa < 256; ++fa)
      for (uint32_t ba = 0; ba < 256; ++ba) {
        uint32_t ra = fa + ba - Div255(fa * ba);
        t[fa * 256 + ba] = uint8_t((fa * 255 * 2 + ra) / (2 * ra));
      }
    return t;
  }();
  return table;
}

// Div255 on two 16-bit lanes (bits 0-15 and 16-31) at once.
inline uint32_t Div255Lanes(uint32_t x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Colour channels of f weighted w against b, alpha ra.
inline TColor32 Mix(TColor32 f, TColor32 b, uint32_t w, uint32_t ra) {
  const uint32_t iw = 255 - w;
  const uint32_t rb = Div255Lanes((f & 0x00FF00FFu) * w + (b & 0x00FF00FFu) * iw);
  const uint32_t ag = Div255Lanes(((f >> 8) & 0x00FF00FFu) * w + ((b >> 8) & 0x00FF00FFu) * iw);
  return (ra << 24) | ((ag & 0xFFu) << 8) | rb;
}

inline uint32_t ScaledAlpha(TColor32 f, uint32_t master) {
  return master == 255 ? f >> 24 : Div255((f >> 24) * master);
}

// On an opaque destination the merge needs no special cases (W = Fa, Ra = 255 also for Fa = 0
// and Fa = 255), so blocks of opaque destination pixels run branch-free and vectorise.
inline void CombineOpaqueBlock(const TColor32* s, TColor32* d, int n, uint32_t master) {
  for (int i = 0; i < n; ++i) d[i] = Mix(s[i], d[i], ScaledAlpha(s[i], master), 255);
}

template <bool Merge>
void CombineRow(const TColor32* s, TColor32* d, int n, uint32_t master) {
  const uint8_t* weights = WeightTable().data();
  constexpr int kBlock = 16;
  int i = 0;
  while (i < n) {
    if (n - i >= kBlock) {
      uint32_t all = 0xFFFFFFFFu;
      for (int k = 0; k < kBlock; ++k) all &= d[i + k];
      if ((all >> 24) == 255) {
        CombineOpaqueBlock(s + i, d + i, kBlock, master);
        i += kBlock;
        continue;
      }
    }
    const int end = std::min(n, i + kBlock);
    for (; i < end; ++i) {
      const TColor32 f = s[i];
      const uint32_t fa = ScaledAlpha(f, master);
      if (fa == 0) continue;
      if (fa == 255) {
        d[i] = f;
        continue;
      }
      const TColor32 b = d[i];
      const uint32_t ba = b >> 24;
      const uint32_t ra = fa + ba - Div255(fa * ba);
      d[i] = Mix(f, b, Merge ? weights[fa * 256 + ba] : fa, ra);
    }
  }
}

void DrawRow(const TBitmap32& src, const TColor32* s, TColor32* d, int n) {
  if (src.DrawMode == TDrawMode::dmOpaque)
    std::memmove(d, s, size_t(n) * sizeof(TColor32));
  else if (src.CombineMode == TCombineMode::cmMerge)
    CombineRow<true>(s, d, n, src.MasterAlpha);
  else
    CombineRow<false>(s, d, n, src.MasterAlpha);
}

// Source index (or -1 outside [0, srcSize)) for each destination pixel in [from, to) when
// [dstLo, dstLo + dstLen) shows [srcLo, srcLo + srcLen), by pixel centres.
std::vector<int> NearestMap(int64_t from, int64_t to, int64_t dstLo, int64_t dstLen, int64_t srcLo,
                            int64_t srcLen, int srcSize) {
  std::vector<int> map;
  map.reserve(size_t(to - from));
  for (int64_t i = from; i < to; ++i) {
    int64_t s = srcLo + ((2 * (i - dstLo) + 1) * srcLen) / (2 * dstLen);
    map.push_back(s >= 0 && s < srcSize ? int(s) : -1);
  }
  return map;
}

// The part of a monotonic map that lies inside the source (entries >= 0).
std::span<const int> InsideRun(const std::vector<int>& map) {
  const auto first = std::find_if(map.begin(), map.end(), [](int v) { return v >= 0; });
  const auto last = std::find_if(map.rbegin(), map.rend(), [](int v) { return v >= 0; }).base();
  return first < last ? std::span<const int>(&*first, size_t(last - first)) : std::span<const int>();
}

// A BMP file that could not be read (or written, by action); error is the system's errno or 0.
[[noreturn]] void Fail(const std::string& fileName, const std::string& what, int error = 0,
                       const char* action = "read") {
  throw EFileError(action, fileName, error, fileName + ": " + what);
}

void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint16_t Get16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

constexpr uint32_t kHeaderSize = 54;

// Cuts the segment (a0, b0)-(a1, b1) to lo <= a <= hi; false when nothing is left. Also false
// when the numbers run out of range.
bool ClipToRange(double& a0, double& b0, double& a1, double& b1, double lo, double hi) {
  if ((a0 < lo && a1 < lo) || (a0 > hi && a1 > hi)) return false;
  const auto cut = [](double& a, double& b, double other_a, double other_b, double to) {
    b += (to - a) * ((other_b - b) / (other_a - a));
    a = to;
  };
  if (a0 < lo || a0 > hi) cut(a0, b0, a1, b1, a0 < lo ? lo : hi);
  if (a1 < lo || a1 > hi) cut(a1, b1, a0, b0, a1 < lo ? lo : hi);
  return std::isfinite(b0) && std::isfinite(b1);
}

}  // namespace

TColor32 MergePixel(TColor32 f, TColor32 b, uint8_t masterAlpha) {
  TColor32 d = b;
  CombineRow<true>(&f, &d, 1, masterAlpha);
  return d;
}

void TBitmap32::SetSize(int w, int h) {
  if (w <= 0 || h <= 0) w = h = 0;
  FWidth = w;
  FHeight = h;
  FBits.Allocate(size_t(w) * size_t(h));
}

void TBitmap32::Adopt(int w, int h, TBitmap32Storage storage) {
  if (w <= 0 || h <= 0) w = h = 0;
  if (storage.Size() < size_t(w) * size_t(h)) throw std::invalid_argument("TBitmap32::Adopt: too few pixels");
  FWidth = w;
  FHeight = h;
  FBits = std::move(storage);
}

void TBitmap32::Assign(const TBitmap32& src) {
  if (&src == this) return;
  FWidth = src.FWidth;
  FHeight = src.FHeight;
  FBits = src.FBits;
  DrawMode = src.DrawMode;
  CombineMode = src.CombineMode;
  MasterAlpha = src.MasterAlpha;
  OuterColor = src.OuterColor;
  Resampler = src.Resampler;
  PenColor = src.PenColor;
}

void TBitmap32::Clear(TColor32 c) { std::fill(FBits.Data(), FBits.Data() + size_t(FWidth) * FHeight, c); }

void TBitmap32::FillRectS(int x1, int y1, int x2, int y2, TColor32 c) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, FWidth);
  y2 = std::min(y2, FHeight);
  if (x1 >= x2 || y1 >= y2) return;
  for (int y = y1; y < y2; ++y) std::fill(ScanLine(y) + x1, ScanLine(y) + x2, c);
}

void TBitmap32::DrawTo(TBitmap32& dst, int dstX, int dstY) const {
  DrawTo(dst, TRect{dstX, dstY, dstX + FWidth, dstY + FHeight}, BoundsRect());
}

void TBitmap32::DrawTo(TBitmap32& dst, const TRect& dstRect, const TRect& srcRect) const {
  if (dstRect.IsEmpty() || srcRect.IsEmpty() || Empty() || dst.Empty()) return;
  if (&dst == this) {
    TBitmap32 copy;
    copy.Assign(*this);
    copy.DrawTo(dst, dstRect, srcRect);
    return;
  }
  // 64-bit so that rectangles near the int limits cannot overflow.
  const int64_t dL = dstRect.Left, dT = dstRect.Top, dW = int64_t(dstRect.Right) - dL,
                dH = int64_t(dstRect.Bottom) - dT;
  const int64_t sL = srcRect.Left, sT = srcRect.Top, sW = int64_t(srcRect.Right) - sL,
                sH = int64_t(srcRect.Bottom) - sT;
  if (dW == sW && dH == sH) {
    // Same size: one offset between source and destination, clip against both bitmaps.
    const int64_t ox = sL - dL, oy = sT - dT;
    const int64_t x1 = std::max({dL, int64_t(0), -ox}),
                  x2 = std::min({dL + dW, int64_t(dst.FWidth), FWidth - ox});
    const int64_t y1 = std::max({dT, int64_t(0), -oy}),
                  y2 = std::min({dT + dH, int64_t(dst.FHeight), FHeight - oy});
    if (x1 >= x2 || y1 >= y2) return;
    for (int64_t y = y1; y < y2; ++y)
      DrawRow(*this, ScanLine(int(y + oy)) + (x1 + ox), dst.ScanLine(int(y)) + x1, int(x2 - x1));
    return;
  }
  const int64_t x1 = std::max(dL, int64_t(0)), x2 = std::min(dL + dW, int64_t(dst.FWidth));
  const int64_t y1 = std::max(dT, int64_t(0)), y2 = std::min(dT + dH, int64_t(dst.FHeight));
  if (x1 >= x2 || y1 >= y2) return;
  const std::vector<int> xs = NearestMap(x1, x2, dL, dW, sL, sW, FWidth);
  const std::vector<int> ys = NearestMap(y1, y2, dT, dH, sT, sH, FHeight);
  // The maps are monotonic, so the destination pixels with a source pixel form one block.
  const std::span<const int> columns = InsideRun(xs), rows = InsideRun(ys);
  if (columns.empty() || rows.empty()) return;
  DrawNearest(dst, int(x1 + (columns.data() - xs.data())), int(y1 + (rows.data() - ys.data())), columns,
              rows);
}

void TBitmap32::DrawNearest(TBitmap32& dst, int dstX, int dstY, std::span<const int> columns,
                            std::span<const int> rows) const {
  const auto outside = [](std::span<const int> map, int size) {
    return std::any_of(map.begin(), map.end(), [size](int v) { return unsigned(v) >= unsigned(size); });
  };
  if (outside(columns, FWidth) || outside(rows, FHeight))
    throw std::out_of_range("DrawNearest: source index outside the bitmap");
  if (&dst == this) {
    TBitmap32 copy;
    copy.Assign(*this);
    copy.DrawNearest(dst, dstX, dstY, columns, rows);
    return;
  }
  // Clip to the destination; 64-bit so that offsets near the int limits cannot overflow.
  const int64_t i1 = std::max(int64_t(0), -int64_t(dstX));
  const int64_t i2 = std::min(int64_t(columns.size()), int64_t(dst.FWidth) - dstX);
  const int64_t j1 = std::max(int64_t(0), -int64_t(dstY));
  const int64_t j2 = std::min(int64_t(rows.size()), int64_t(dst.FHeight) - dstY);
  if (i1 >= i2 || j1 >= j2) return;
  const int* col = columns.data() + i1;
  const int n = int(i2 - i1);
  // Columns one after the other (scale 1) are read in place; otherwise each source row is
  // gathered once, and again only when the next destination row shows another one.
  bool contiguous = true;
  for (int i = 1; i < n && contiguous; ++i) contiguous = col[i] == col[0] + i;
  std::vector<TColor32> gathered(contiguous ? 0 : size_t(n));
  int gatheredRow = -1;
  for (int64_t j = j1; j < j2; ++j) {
    const TColor32* s = ScanLine(rows[size_t(j)]);
    TColor32* d = dst.ScanLine(int(dstY + j)) + (dstX + i1);
    if (contiguous) {
      DrawRow(*this, s + col[0], d, n);
      continue;
    }
    if (rows[size_t(j)] != gatheredRow) {
      for (int i = 0; i < n; ++i) gathered[size_t(i)] = s[col[i]];
      gatheredRow = rows[size_t(j)];
    }
    DrawRow(*this, gathered.data(), d, n);
  }
}

void TBitmap32::MoveToF(float x, float y) {
  FPenX = x;
  FPenY = y;
}

void TBitmap32::LineToXS(int32_t x, int32_t y) {
  double x0 = FPenX, y0 = FPenY, x1 = x / 65536.0, y1 = y / 65536.0;
  FPenX = float(x1);
  FPenY = float(y1);
  if (Empty() || AlphaComponent(PenColor) == 0 || !std::isfinite(x0) || !std::isfinite(y0)) return;

  // Clip to one pixel beyond every edge, so anti-aliased edge pixels still come. Each end moves
  // along the line from its own side, which keeps an axis-parallel line exact at any length.
  double a0 = x0, b0 = y0, a1 = x1, b1 = y1;
  if (!ClipToRange(a0, b0, a1, b1, -1.0, FWidth) || !ClipToRange(b0, a0, b1, a1, -1.0, FHeight)) return;
  const double dx = a1 - a0, dy = b1 - b0;
  const bool steep = std::abs(dy) > std::abs(dx);
  if (steep) {
    std::swap(a0, b0);
    std::swap(a1, b1);
  }
  const double minorMax = steep ? FWidth : FHeight;
  const int i0 = int(std::floor(a0 + 0.5)), i1 = int(std::floor(a1 + 0.5));
  if (i0 == i1) return;
  const double gradient = (b1 - b0) / (a1 - a0);
  const int step = i1 > i0 ? 1 : -1;
  auto plot = [this, steep](int u, int v, uint32_t coverage) {
    if (coverage == 0) return;
    const int px = steep ? v : u, py = steep ? u : v;
    if (unsigned(px) >= unsigned(FWidth) || unsigned(py) >= unsigned(FHeight)) return;
    TColor32& d = FBits.Data()[size_t(py) * FWidth + px];
    d = MergePixel(PenColor, d, uint8_t(coverage));
  };
  for (int i = i0; i != i1; i += step) {
    const double v = std::clamp(b0 + gradient * (i - a0), -2.0, minorMax + 1.0);
    const double fl = std::floor(v);
    const uint32_t lower = uint32_t(std::lround((v - fl) * 255.0));
    plot(i, int(fl), 255 - lower);
    plot(i, int(fl) + 1, lower);
  }
}

void TBitmap32::SaveToFile(const std::string& fileName) const {
  const uint64_t dataSize = uint64_t(FWidth) * uint64_t(FHeight) * 4;
  if (dataSize > 0xFFFFFFFFu - kHeaderSize) Fail(fileName, "bitmap too large for a BMP file", 0, "write");
  uint8_t h[kHeaderSize] = {};
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, uint32_t(kHeaderSize + dataSize));
  Put32(h + 10, kHeaderSize);
  Put32(h + 14, 40);
  Put32(h + 18, uint32_t(FWidth));
  Put32(h + 22, uint32_t(-FHeight));
  Put16(h + 26, 1);
  Put16(h + 28, 32);
  Put32(h + 34, uint32_t(dataSize));

  // History files live in the private temporary folder, where a link can only have been planted.
  // They are deleted at the next start, so waiting for the disk would only delay the next stroke.
  WriteFileAtomically(fileName,
                      {std::string_view(reinterpret_cast<const char*>(h), kHeaderSize),
                       std::string_view(reinterpret_cast<const char*>(FBits.Data()), size_t(dataSize))},
                      TLinkRule::Refuse, TSyncRule::NoSync);
}

void TBitmap32::LoadFromFile(const std::string& fileName) { ReadBmpFile(fileName, false); }

void TBitmap32::LoadFromFileReusing(const std::string& fileName) {
  try {
    ReadBmpFile(fileName, true);
  } catch (...) {
    SetSize(0, 0);
    throw;
  }
}

void TBitmap32::ReadBmpFile(const std::string& fileName, bool reuse) {
  // A pipe put at the name must not hold the open until someone writes to it.
  TFd fd = OpenForReading(fileName, {.FollowLinks = false, .WaitForWriter = false});
  if (fd.Get() < 0) {
    const int error = errno;
    Fail(fileName,
         error == ELOOP ? "a link, not a file" : std::string("cannot open: ") + std::strerror(error), error,
         "open");
  }
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) Fail(fileName, "not a regular file");
  const uint64_t fileSize = uint64_t(st.st_size);
  uint8_t h[kHeaderSize];
  if (fileSize < kHeaderSize || !ReadAllAt(fd.Get(), h, kHeaderSize, 0) || h[0] != 'B' || h[1] != 'M')
    Fail(fileName, "not a BMP file");
  const uint32_t offset = Get32(h + 10), infoSize = Get32(h + 14);
  const int32_t width = int32_t(Get32(h + 18)), height = int32_t(Get32(h + 22));
  const uint16_t planes = Get16(h + 26), bpp = Get16(h + 28);
  const uint32_t compression = Get32(h + 30);
  if (infoSize < 40 || planes != 1) Fail(fileName, "unsupported BMP header");
  if ((bpp != 24 && bpp != 32) || compression != 0)
    Fail(fileName, "unsupported BMP format (only uncompressed 24- and 32-bit pixels are read)");
  if (width < 0) Fail(fileName, "invalid BMP width");
  const bool topDown = height <= 0;
  const uint64_t w = uint64_t(width), rows = topDown ? uint64_t(-int64_t(height)) : uint64_t(height);
  if (rows > uint64_t(INT32_MAX)) Fail(fileName, "invalid BMP height");
  const uint64_t stride = bpp == 32 ? w * 4 : (w * 3 + 3) & ~uint64_t(3);
  if (offset < 14 + 40 || offset > fileSize || stride * rows > fileSize - offset)
    Fail(fileName, "BMP pixel data missing or truncated");
  // No pixels: the other side may still say two thousand million rows, which are not walked.
  if (w == 0 || rows == 0) {
    SetSize(0, 0);
    return;
  }
  if (stride * rows < fileSize - offset) Fail(fileName, "longer than its BMP header says");

  const int iw = int(w), ih = int(rows);
  // Reading over the pixels this bitmap already has needs no new memory; a failure then leaves
  // them half read, which LoadFromFileReusing answers by emptying the bitmap.
  const bool inPlace = reuse && !FBits.Adopted() && FBits.Size() == w * rows;
  std::vector<TColor32> own;
  if (!inPlace) own.resize(w * rows);
  TColor32* bits = inPlace ? FBits.Data() : own.data();
  if (bpp == 32) {
    if (!ReadAllAt(fd.Get(), bits, size_t(w * rows) * 4, off_t(offset))) Fail(fileName, "read error", errno);
    if (!topDown)
      for (int y = 0; y < ih / 2; ++y)
        std::swap_ranges(bits + int64_t(y) * iw, bits + int64_t(y + 1) * iw, bits + int64_t(ih - 1 - y) * iw);
  } else {
    std::vector<uint8_t> data(stride * rows);
    if (!ReadAllAt(fd.Get(), data.data(), data.size(), off_t(offset))) Fail(fileName, "read error", errno);
    for (int y = 0; y < ih; ++y) {
      const uint8_t* s = data.data() + stride * uint64_t(topDown ? y : ih - 1 - y);
      TColor32* d = bits + int64_t(y) * iw;
      for (int x = 0; x < iw; ++x, s += 3) d[x] = Color32(s[2], s[1], s[0]);
    }
  }
  FWidth = iw;
  FHeight = ih;
  if (!inPlace) FBits.AssignOwn(std::move(own));
}

void TBitmap32::AssignPixels(const TBitmap32& src) {
  if (&src == this) return;
  FWidth = src.FWidth;
  FHeight = src.FHeight;
  FBits = src.FBits;
}
