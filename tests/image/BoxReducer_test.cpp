#include "image/BoxReducer.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "image/FreeImageBitmap.h"
#include "image/ImageLoader.h"
#include "support/BitmapCompare.h"
#include "support/TableCases.h"

namespace {

// w x h, 24 bits, every byte from a fixed pseudo-random sequence: sums of all kinds of bytes,
// many of which round at a tie.
TFreeImageBitmap Noise(int w, int h) {
  TFreeImageBitmap dib(FreeImage_Allocate(w, h, 24));
  uint32_t state = 12345;
  for (int y = 0; y < h; ++y) {
    BYTE* line = FreeImage_GetScanLine(dib.get(), unsigned(y));
    for (int i = 0; i < 3 * w; ++i) {
      state = state * 1664525u + 1013904223u;
      line[i] = BYTE(state >> 24);
    }
  }
  return dib;
}

// A 24-bit FreeImage bitmap as B, G, R, 255, top row first.
TBitmap32 Widened(FIBITMAP* dib) {
  const int w = int(FreeImage_GetWidth(dib)), h = int(FreeImage_GetHeight(dib));
  TBitmap32 out;
  out.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    const BYTE* src = FreeImage_GetScanLine(dib, unsigned(h - 1 - y));
    for (int x = 0; x < w; ++x) out.SetPixel(x, y, Color32(src[3 * x + 2], src[3 * x + 1], src[3 * x]));
  }
  return out;
}

struct TReduceCase {
  const char* Name;
  int W, H;
  int ToW = 0, ToH = 0;  // the working size when 0
};

void PrintTo(const TReduceCase& c, std::ostream* os) { *os << c.Name; }

class BoxReducerTest : public ::testing::TestWithParam<TReduceCase> {};

// Rows added one by one, top first, give FreeImage's box reduction of the whole picture byte for
// byte.
TEST_P(BoxReducerTest, SameBytesAsFreeImagesRescale) {
  const TReduceCase& c = GetParam();
  int w = c.ToW, h = c.ToH;
  if (w == 0) WorkingSize(uint32_t(c.W), uint32_t(c.H), WorkingScale(uint32_t(c.W), uint32_t(c.H)), w, h);
  TFreeImageBitmap source = Noise(c.W, c.H);
  TFreeImageBitmap rescaled(FreeImage_Rescale(source.get(), w, h, FILTER_BOX));
  ASSERT_TRUE(rescaled);

  TBitmap32 out;
  out.SetSize(w, h);
  TBoxReducer reducer(c.W, c.H, out);
  for (int y = 0; y < c.H; ++y) {
    EXPECT_EQ(c.H - y, reducer.RowsMissing());
    reducer.AddRow(FreeImage_GetScanLine(source.get(), unsigned(c.H - 1 - y)));
  }
  EXPECT_EQ(0, reducer.RowsMissing());
  ExpectSameBitmap(Widened(rescaled.get()), out);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoxReducerTest,
                         ::testing::Values(TReduceCase{"Landscape3001x1999", 3001, 1999},
                                           TReduceCase{"Portrait1999x3001", 1999, 3001},
                                           TReduceCase{"JustAbove1024Wide1025x683", 1025, 683},
                                           TReduceCase{"OneRowKeepsItsHeight1031x1", 1031, 1},
                                           TReduceCase{"OneColumnKeepsItsWidth1x2000", 1, 2000},
                                           TReduceCase{"ToATinyPicture2000x1500To7x5", 2000, 1500, 7, 5},
                                           TReduceCase{"OnlyRows700x2000To700x311", 700, 2000, 700, 311}),
                         CaseName);

}  // namespace
