/*
 * Exercises TBitmap32 against independently computed results: rounding and blending, clipped and
 * scaled drawing, rectangle fills, anti-aliased lines, and reading and writing BMP files. The
 * drawing tests paint onto a known background and compare pixels with a simple per-pixel formula,
 * so both wrong values and stray writes show up. The file tests build BMP bytes by hand from
 * BmpHeader and run in a TSandbox folder. Failed loads must leave the bitmap as it was.
 */
#include "platform/core/Bitmap32.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "support/Sandbox.h"
#include "support/TestBitmaps.h"

using namespace std::string_literals;

namespace {

// Each pixel a different value, alpha included.
TBitmap32 Numbered(int w, int h) {
  TBitmap32 b;
  b.SetSize(w, h);
  // Unsigned arithmetic wraps, so large indices stay well defined. Pixel 0 is 0x01000000 and pixel
  // 1 is 0x08010203.
  for (int i = 0; i < w * h; ++i) b.Bits()[i] = 0x01000000u * uint32_t(7 * i + 1) + uint32_t(i) * 0x010203u;
  return b;
}

// Low byte first whatever the host's byte order: 0x1234 becomes the bytes 34 12.
std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

// Builds a 14-byte file header followed by a 40-byte info header, hence the pixel offset 54. A
// negative height passes through the unsigned cast as its two's complement, which is how BMP marks
// rows stored from the top down. dataSize only fills the size fields; the caller appends the pixel
// bytes.
std::string BmpHeader(int32_t w, int32_t h, uint16_t bpp, uint32_t compression = 0, uint32_t dataSize = 0) {
  return "BM" + Le32(54 + dataSize) + Le32(0) + Le32(54) + Le32(40) + Le32(uint32_t(w)) + Le32(uint32_t(h)) +
         Le16(1) + Le16(bpp) + Le32(compression) + Le32(dataSize) + std::string(16, '\0');
}

}  // namespace

// The reference (2x + 255) / 510 is x / 255 rounded to nearest: 127 gives 509 / 510 = 0, and 128
// gives 511 / 510 = 1. No ties can occur, because 255 is odd.
TEST(Bitmap32, Div255IsExactForAllProducts) {
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t b = 0; b < 256; ++b) ASSERT_EQ(Div255(a * b), (2 * a * b + 255) / 510) << a << " * " << b;
  // Products of two bytes end at 65025; this loop also covers the rest of the 16-bit range.
  for (uint32_t x = 0; x < 65536; ++x) ASSERT_EQ(Div255(x), (2 * x + 255) / 510) << x;
}

// Source (200, 100, 7) with alpha a under master alpha m, over (10, 50, 250) with alpha ba.
TEST(Bitmap32, BlendDrawToMergesExactly) {
  // For example, alpha 128 under master 128 gives an effective alpha of 64 (16384 / 255, rounded).
  // Over opaque red 10, source red 200 yields 10 + 190 * 64 / 255, about 58, the 3A in the
  // expected value. Over alpha 100 the resulting alpha is 64 + 100 - 64 * 100 / 255, about 139 or
  // 8B. With effective alpha 0 the destination keeps its colour even where its own alpha is 0.
  struct {
    uint8_t a, m, ba;
    TColor32 expected;
  } const cases[] = {
      {0, 1, 255, 0xFF0A32FAu},   {0, 128, 255, 0xFF0A32FAu},   {0, 255, 255, 0xFF0A32FAu},
      {128, 1, 255, 0xFF0B32F9u}, {128, 128, 255, 0xFF3A3FBDu}, {128, 255, 255, 0xFF694B80u},
      {255, 1, 255, 0xFF0B32F9u}, {255, 128, 255, 0xFF694B80u}, {255, 255, 255, 0xFFC86407u},
      {0, 1, 100, 0x640A32FAu},   {0, 128, 100, 0x640A32FAu},   {0, 255, 100, 0x640A32FAu},
      {128, 1, 100, 0x650C33F7u}, {128, 128, 100, 0x8B61498Bu}, {128, 255, 100, 0xB292564Cu},
      {255, 1, 100, 0x650C33F7u}, {255, 128, 100, 0xB292564Cu}, {255, 255, 100, 0xFFC86407u},
      {128, 128, 0, 0x40C86407u}, {255, 255, 0, 0xFFC86407u},   {0, 255, 0, 0x000A32FAu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "alpha " << int(c.a) << ", master " << int(c.m) << ", dest alpha "
                                    << int(c.ba));
    // 20 pixels wide: long runs and short remainders take different paths.
    TBitmap32 src = Filled(20, 2, Color32(200, 100, 7, c.a));
    // The modes and master alpha are read from the source bitmap, so they are set on src and not
    // on dst.
    src.DrawMode = TDrawMode::dmBlend;
    src.CombineMode = TCombineMode::cmMerge;
    src.MasterAlpha = c.m;
    TBitmap32 dst = Filled(20, 2, Color32(10, 50, 250, c.ba));
    src.DrawTo(dst, 0, 0);
    EXPECT_EQ(dst.Pixel(0, 0), c.expected);
    EXPECT_EQ(dst.Pixel(19, 1), c.expected);
    EXPECT_EQ(MergePixel(Color32(200, 100, 7, c.a), Color32(10, 50, 250, c.ba), c.m), c.expected);
    if (c.ba == 255) {  // blend combine mode gives the same on an opaque destination
      src.CombineMode = TCombineMode::cmBlend;
      // The first draw has already changed dst, so the background must be restored before drawing
      // again.
      dst.Clear(Color32(10, 50, 250, c.ba));
      src.DrawTo(dst, 0, 0);
      EXPECT_EQ(dst.Pixel(0, 0), c.expected);
      EXPECT_EQ(dst.Pixel(19, 1), c.expected);
    }
  }
}

// Uses MergePixel as the reference for whole rows, so that DrawTo cannot drift from it where
// opaque and translucent destination pixels alternate.
TEST(Bitmap32, BlendDrawToMatchesMergePixelOnMixedDestinations) {
  TBitmap32 src = Numbered(1000, 3), dst = Numbered(1000, 3);
  for (int i = 0; i < 3000; ++i) {
    // Multiplying by an odd constant modulo 2^32 maps different values to different values, so
    // this scatters the bits over all four channels without creating duplicates.
    src.Bits()[i] = src.Bits()[i] * 2654435761u;
    // Opaque stretches of varying length with single transparent or partly opaque pixels between.
    if (i % 37 != 0 && i % 101 != 5) dst.Bits()[i] |= 0xFF000000u;
  }
  // 255 leaves the source alpha as it is, while 77 scales it down.
  for (uint8_t master : {255, 77}) {
    SCOPED_TRACE(int(master));
    src.DrawMode = TDrawMode::dmBlend;
    src.CombineMode = TCombineMode::cmMerge;
    src.MasterAlpha = master;
    // Drawing goes into a copy, because dst must keep the original background for MergePixel.
    TBitmap32 out;
    out.Assign(dst);
    src.DrawTo(out, 0, 0);
    for (int i = 0; i < 3000; ++i)
      ASSERT_EQ(out.Bits()[i], MergePixel(src.Bits()[i], dst.Bits()[i], master)) << i;
  }
}

// In each case both rectangles have the same size, so no scaling takes part and clipping alone
// decides the result. The source pixels have varying alpha and must arrive unchanged, alpha
// included.
TEST(Bitmap32, OpaqueDrawToCopiesClippedToBothBitmaps) {
  const TBitmap32 src = Numbered(4, 3);
  struct {
    TRect dstRect, srcRect;
  } const cases[] = {
      {{0, 0, 4, 3}, {0, 0, 4, 3}},      // whole
      {{-2, 1, 2, 4}, {0, 0, 4, 3}},     // off the destination's top-left and bottom
      {{3, -1, 7, 2}, {0, 0, 4, 3}},     // off the destination's right and top
      {{1, 1, 5, 4}, {-1, -1, 3, 2}},    // source rect partly outside the source
      {{0, 0, 4, 3}, {10, 10, 14, 13}},  // source rect wholly outside: nothing
      {{INT_MAX - 2, 0, INT_MAX, 2}, {0, 0, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dstRect.Left << "," << c.dstRect.Top << " <- " << c.srcRect.Left
                                    << "," << c.srcRect.Top);
    TBitmap32 dst = Filled(5, 4, 0xDEADBEEFu);
    src.DrawTo(dst, c.dstRect, c.srcRect);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        // Maps a destination pixel back to its source pixel. With destination corner (1, 1) and
        // source corner (-1, -1), x = 1 maps to source column -1 and keeps the background, while x
        // = 2 maps to column 0. The 64-bit type keeps the extreme rectangles out of int overflow
        // here.
        const int64_t sx = int64_t(x) - c.dstRect.Left + c.srcRect.Left,
                      sy = int64_t(y) - c.dstRect.Top + c.srcRect.Top;
        // Right and bottom edges are exclusive, and a pixel must lie inside the destination
        // rectangle as well as inside the 4 x 3 source to be copied.
        const bool inside = x >= c.dstRect.Left && x < c.dstRect.Right && y >= c.dstRect.Top &&
                            y < c.dstRect.Bottom && sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
        EXPECT_EQ(dst.Pixel(x, y), inside ? src.Pixel(int(sx), int(sy)) : 0xDEADBEEFu) << x << "," << y;
      }
  }
}

TEST(Bitmap32, DrawToScalesByNearestNeighbour) {
  const TBitmap32 src = Numbered(2, 2);
  TBitmap32 dst = Filled(5, 5, 0);
  src.DrawTo(dst, MakeRect(1, 1, 5, 5), src.BoundsRect());  // each pixel becomes 2 x 2
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x)
      EXPECT_EQ(dst.Pixel(x, y), src.Pixel((x - 1) / 2, (y - 1) / 2)) << x << "," << y;
  EXPECT_EQ(dst.Pixel(0, 0), 0u);

  const TBitmap32 big = Numbered(6, 6);
  TBitmap32 small = Filled(3, 3, 0);
  big.DrawTo(small, MakeRect(-1, 0, 2, 3), big.BoundsRect());  // halving, left column clipped
  // Sampling takes pixel centres. The rectangle starts at -1, so destination column 0 is its
  // second column: (1 + 0.5) * 2 = 3. Row 0 gives 0.5 * 2 = 1.
  EXPECT_EQ(small.Pixel(0, 0), big.Pixel(3, 1));               // centre of destination pixel 0 is source 3
  EXPECT_EQ(small.Pixel(1, 2), big.Pixel(5, 5));
  // The rectangle ends before column 2, so the background stays.
  EXPECT_EQ(small.Pixel(2, 0), 0u);
}

// Maps in any order, repeated rows and columns, in both draw modes, cut at the destination's
// top-left and right edges.
TEST(Bitmap32, DrawNearestShowsTheMappedPixelsClipped) {
  // Entry i of a map names the source column or row shown at origin + i. From origin -1, six
  // columns reach x = 4, one past the right edge, and three rows end at y = 1, so the bottom
  // destination row must stay untouched.
  const int columns[] = {2, 0, 0, 1, 2, 1}, rows[] = {1, 1, 0};
  for (const TDrawMode mode : {TDrawMode::dmOpaque, TDrawMode::dmBlend}) {
    SCOPED_TRACE(mode == TDrawMode::dmOpaque ? "opaque" : "blend");
    TBitmap32 src = Numbered(3, 2);
    src.DrawMode = mode;
    src.CombineMode = TCombineMode::cmMerge;
    src.MasterAlpha = 200;
    // Kept unchanged, since blending needs the background that was there before the draw.
    const TBitmap32 before = Numbered(4, 3);
    TBitmap32 dst = before;
    src.DrawNearest(dst, -1, -1, columns, rows);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        TColor32 expected = before.Pixel(x, y);
        if (y + 1 < 3) {
          // The + 1 undoes the origin of -1: destination (0, 0) shows source column columns[1] = 0
          // of row rows[1] = 1.
          const TColor32 f = src.Pixel(columns[x + 1], rows[y + 1]);
          expected = mode == TDrawMode::dmOpaque ? f : MergePixel(f, expected, 200);
        }
        EXPECT_EQ(dst.Pixel(x, y), expected) << x << "," << y;
      }
  }
  TBitmap32 dst = Filled(2, 2, 0);
  // Index 3 is one past the last column of the 3 x 2 source and also beyond its last row, so the
  // same map serves for both throws.
  const int outside[] = {3};
  EXPECT_THROW(Numbered(3, 2).DrawNearest(dst, 0, 0, outside, rows), std::out_of_range);
  EXPECT_THROW(Numbered(3, 2).DrawNearest(dst, 0, 0, columns, outside), std::out_of_range);
}

TEST(Bitmap32, FillRectSIsClippedAndExclusive) {
  struct {
    // The reversed corners (3,3)-(1,1) and a rectangle starting at the right edge, x = 4, must
    // fill nothing. From INT_MIN to INT_MAX the whole bitmap is filled, although that width itself
    // does not fit in an int.
    int x1, y1, x2, y2;
  } const cases[] = {
      {1, 1, 3, 2}, {-5, -5, 2, 2}, {3, 2, 100, 100}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
      {3, 3, 1, 1}, {4, 0, 9, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    TBitmap32 b = Filled(4, 3, 0x11111111u);
    // The colour is half transparent on purpose: it must replace the pixel as it is, without
    // blending.
    b.FillRectS(c.x1, c.y1, c.x2, c.y2, 0x80FF0000u);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool inside = x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2;
        EXPECT_EQ(b.Pixel(x, y), inside ? 0x80FF0000u : 0x11111111u) << x << "," << y;
      }
  }
}

TEST(Bitmap32, LineToXSDrawsAntiAliasedAndMovesThePen) {
  TBitmap32 b = Filled(12, 4, Color32(0, 0, 0));
  b.PenColor = Color32(255, 255, 255);
  b.MoveToF(1.0f, 1.5f);  // halfway between rows 1 and 2
  // LineToXS takes fixed-point numbers with 16 fraction bits, unlike MoveToF: 9 << 16 is 9.0 and 3
  // << 15 is 1.5. The line is therefore level and shares its coverage between two rows.
  b.LineToXS(9 << 16, 3 << 15);
  for (int x = 1; x < 9; ++x) {  // coverage 255 - 128 above, 128 below
    EXPECT_EQ(b.Pixel(x, 1), Color32(127, 127, 127)) << x;
    EXPECT_EQ(b.Pixel(x, 2), Color32(128, 128, 128)) << x;
    EXPECT_EQ(b.Pixel(x, 0), Color32(0, 0, 0)) << x;
  }
  EXPECT_EQ(b.Pixel(9, 1), Color32(0, 0, 0));  // the end point is the next segment's start
  EXPECT_EQ(b.Pixel(0, 1), Color32(0, 0, 0));
  b.LineToXS(9 << 16, 3 << 16);  // continues from (9, 1.5), steep: column 9 only
  EXPECT_EQ(b.Pixel(9, 2), Color32(255, 255, 255));
  EXPECT_EQ(b.Pixel(10, 2), Color32(0, 0, 0));
}

TEST(Bitmap32, LineToXSNeverWritesOutside) {
  // INT32_MIN and INT32_MAX stand for about -32768 and 32768 in fixed point. The huge diagonal
  // still crosses the bitmap near (0, 0), so it has to be clipped and not dropped, whereas starts
  // that are not finite draw nothing.
  struct {
    float x0, y0;
    int32_t x1, y1;
    bool drawsNothing;
  } const cases[] = {
      {1e9f, -1e9f, INT32_MIN, INT32_MAX, false},   // huge diagonal
      {2.0f, 2.0f, 2 << 16, INT32_MAX, false},      // vertical, out of the bottom
      {-3.0f, -3.0f, -(1 << 16), INT32_MIN, true},  // wholly outside
      {7.5f, 0.0f, 7 << 16, 3 << 16, true},         // beside the right edge
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, 5 << 16, 5 << 16, true},
      {std::numeric_limits<float>::infinity(), 1.0f, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    TBitmap32 b = Filled(6, 4, 0);
    b.PenColor = 0xFFFFFFFFu;
    b.MoveToF(c.x0, c.y0);
    b.LineToXS(c.x1, c.y1);
    bool untouched = true;
    for (int i = 0; i < 24; ++i) untouched = untouched && b.Bits()[i] == 0;
    // Compared in both directions, so a line that should cross the bitmap but is thrown away whole
    // fails as well.
    EXPECT_EQ(untouched, c.drawsNothing);
  }
  TBitmap32 b = Filled(6, 4, 0);
  b.PenColor = 0xFFFFFFFFu;
  b.MoveToF(-1e30f, 2.0f);
  // The line lies exactly on row 2, so that row gets full coverage from edge to edge and rows 1
  // and 3 get none, even with a start as far out as -1e30.
  b.LineToXS(INT32_MAX, 2 << 16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b.Pixel(x, y), y == 2 ? 0xFFFFFFFFu : 0u) << x << "," << y;
}

TEST(Bitmap32, SavesTheHistoryFormatAndReadsItBack) {
  TSandbox box;
  TBitmap32 b = Numbered(3, 2);
  b.SaveToFile(box.File("h.bmp"));
  const std::string bytes = box.Read("h.bmp");
  ASSERT_EQ(bytes.size(), 54u + 3 * 2 * 4);
  // The height of -2 marks rows stored from the top down, and 24 is the pixel data size, 3 * 2 * 4
  // bytes.
  EXPECT_EQ(bytes.substr(0, 54), BmpHeader(3, -2, 32, 0, 24));
  uint32_t first;
  // Copied out bytewise, because offset 54 is not a multiple of 4 and a uint32_t should not be
  // read through a pointer there.
  std::memcpy(&first, bytes.data() + 54, 4);
  EXPECT_EQ(first, b.Pixel(0, 0));  // top row first, blue, green, red, alpha

  TBitmap32 back;
  back.LoadFromFile(box.File("h.bmp"));
  ASSERT_EQ(back.Width(), 3);
  ASSERT_EQ(back.Height(), 2);
  EXPECT_TRUE(std::equal(b.Bits(), b.Bits() + 6, back.Bits()));
}

TEST(Bitmap32, ReadsPlainBmpsInEitherRowOrder) {
  TSandbox box;
  // 2 x 2, 24 bits: rows padded to 8 bytes; bottom-up puts the bottom row first.
  const std::string rowTop = "\x01\x02\x03\x04\x05\x06\0\0"s, rowBottom = "\x07\x08\x09\x0A\x0B\x0C\0\0"s;
  TBitmap32 b;
  b.LoadFromFile(box.Write("up.bmp", BmpHeader(2, 2, 24, 0, 16) + rowBottom + rowTop));
  // The positive height makes the first stored row the bottom one, so rowTop, stored second, lands
  // in row 0. Its bytes 01 02 03 are blue, green, red, and a 24-bit pixel becomes opaque.
  EXPECT_EQ(b.Pixel(0, 0), Color32(3, 2, 1));
  EXPECT_EQ(b.Pixel(1, 0), Color32(6, 5, 4));
  EXPECT_EQ(b.Pixel(1, 1), Color32(12, 11, 10));
  b.LoadFromFile(box.Write("down.bmp", BmpHeader(2, 2, 24, 0, 16) + rowTop + rowBottom));
  EXPECT_EQ(b.Pixel(0, 1), Color32(3, 2, 1));
  // 32 bits, bottom-up: alpha kept.
  b.LoadFromFile(box.Write("up32.bmp", BmpHeader(1, 2, 32, 0, 8) + "\x01\x02\x03\x04\x05\x06\x07\x08"s));
  // The second stored pixel is the top one; its bytes 05 06 07 08 read low byte first give
  // 0x08070605.
  EXPECT_EQ(b.Pixel(0, 0), 0x08070605u);
  EXPECT_EQ(b.Pixel(0, 1), 0x04030201u);
}

TEST(Bitmap32, ReadsAPictureWithoutPixelsAsEmptyWithoutWalkingItsRows) {
  TSandbox box;
  struct {
    // One side is zero while the other may be huge. A loop over INT32_MAX empty rows would make
    // the load very slow, so such a picture has to be recognised before any row is read.
    int32_t width, height;
    uint16_t bpp;
  } const cases[] = {
      {0, INT32_MAX, 24}, {0, INT32_MAX, 32}, {0, -INT32_MAX, 24}, {INT32_MAX, 0, 32}, {0, 0, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.bpp << " bits");
    // Starts with pixels, so that Empty shows the load really replaced them. Both sides must end
    // up 0, not just the one the header gave as 0.
    TBitmap32 b = Numbered(2, 1);
    b.LoadFromFile(box.Write("zero.bmp", BmpHeader(c.width, c.height, c.bpp)));
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
  }
}

TEST(Bitmap32, RefusesForeignAndBrokenFilesAndStaysUnchanged) {
  TSandbox box;
  const std::string pixels(64, '\x7F');
  struct {
    // The sizes sit right at the limits: 2 x 2 at 32 bits needs 16 bytes, and 15 and 17 are both
    // refused. 100000 x 100000 x 4 is far beyond 32 bits, INT32_MIN has no positive counterpart in
    // 32 bits, and offset 1000 lies past the 118 bytes of its file.
    const char* name;
    std::string content;
  } const cases[] = {
      {"png", "\x89PNG\r\n\x1A\n"s + std::string(100, '\0')},
      {"empty", ""},
      {"short header", BmpHeader(2, 2, 32).substr(0, 30)},
      {"truncated pixels", BmpHeader(2, 2, 32, 0, 16) + pixels.substr(0, 15)},
      {"longer than its header says", BmpHeader(2, 2, 32, 0, 16) + pixels.substr(0, 17)},
      {"absurd size", BmpHeader(100000, 100000, 32) + pixels},
      {"negative width", BmpHeader(-2, 2, 32) + pixels},
      {"lowest height", BmpHeader(1, INT32_MIN, 32) + pixels},
      {"run-length", BmpHeader(2, 2, 8, 1) + pixels},
      {"16 bits", BmpHeader(2, 2, 16) + pixels},
      {"bitfields", BmpHeader(2, 2, 32, 3) + pixels},
      {"offset past end", BmpHeader(1, 1, 32).replace(10, 4, Le32(1000)) + pixels},
  };
  // One bitmap goes through all failures, so damage done by any of them shows in the checks that
  // follow.
  TBitmap32 b = Numbered(2, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(b.LoadFromFile(box.Write("x.bmp", c.content)), std::runtime_error);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Pixel(1, 0), Numbered(2, 1).Pixel(1, 0));
  }
  EXPECT_THROW(b.LoadFromFile(box.File("missing.bmp")), std::runtime_error);
  // The sandbox folder itself: a directory is not a readable picture.
  EXPECT_THROW(b.LoadFromFile(box.Path()), std::runtime_error);
  // A link to a good file is not followed, and a pipe does not hold the read.
  Numbered(3, 3).SaveToFile(box.File("good.bmp"));
  ASSERT_EQ(::symlink(box.File("good.bmp").c_str(), box.File("link.bmp").c_str()), 0);
  // Opening a pipe for reading normally blocks until a writer appears. None ever does here, so a
  // blocking open would hang the test.
  ASSERT_EQ(::mkfifo(box.File("pipe.bmp").c_str(), 0600), 0);
  for (const char* name : {"link.bmp", "pipe.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(b.LoadFromFile(box.File(name)), std::runtime_error);
    EXPECT_EQ(b.Width(), 2);
  }
}

TEST(Bitmap32, SaveFailuresThrow) {
  TSandbox box;
  const TBitmap32 b = Numbered(2, 2);
  // The parent folders do not exist and saving must not create them silently.
  EXPECT_THROW(b.SaveToFile(box.File("no/such/folder.bmp")), std::runtime_error);
  EXPECT_THROW(b.SaveToFile(box.Path()), std::runtime_error);
  // A link planted at the name is not followed.
  box.Write("target", "keep");
  ASSERT_EQ(::symlink(box.File("target").c_str(), box.File("link.bmp").c_str()), 0);
  EXPECT_THROW(b.SaveToFile(box.File("link.bmp")), std::runtime_error);
  // The throw alone is not enough; the link's target must not have been written before it.
  EXPECT_EQ(box.Read("target"), "keep");
}
