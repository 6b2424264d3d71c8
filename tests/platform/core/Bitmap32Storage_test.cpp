/*
 * Pins down who owns pixel memory lent to a TBitmap32. Adopted memory is written in place, follows
 * a move, and is given back through its callback once, when the last holder dies or takes a new
 * size. Copies own separate buffers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Bitmap32.h"

namespace {

// Pixels lent to a bitmap, counting how often they were given back.
struct TLent {
  std::vector<TColor32> Pixels = std::vector<TColor32>(6, 0xFF102030u);
  int Released = 0;
  // The callback captures this, so the TLent must outlive the bitmap that holds its storage; the
  // tests declare it first.
  TBitmap32Storage Storage() {
    return TBitmap32Storage::Adopt(Pixels.data(), Pixels.size(), [this] { ++Released; });
  }
};

}  // namespace

TEST(Bitmap32Storage, AdoptedPixelsAreUsedInPlaceAndGivenBackOnce) {
  TLent lent;
  {
    TBitmap32 bitmap;
    bitmap.DrawMode = TDrawMode::dmBlend;
    bitmap.Adopt(3, 2, lent.Storage());
    EXPECT_TRUE(bitmap.PixelsAdopted());
    EXPECT_EQ(lent.Pixels.data(), bitmap.Bits());
    EXPECT_EQ(TDrawMode::dmBlend, bitmap.DrawMode);
    bitmap.SetPixel(2, 1, 7);
    // Pixel (2, 1) of a bitmap 3 wide is index 1 * 3 + 2 = 5.
    EXPECT_EQ(7u, lent.Pixels[5]);

    TBitmap32 moved = std::move(bitmap);
    EXPECT_EQ(lent.Pixels.data(), moved.Bits());
    EXPECT_EQ(0, lent.Released);
  }
  EXPECT_EQ(1, lent.Released);
}

// Copies, Assign, AssignPixels and SetSize give buffers of their own, as for any bitmap.
TEST(Bitmap32Storage, CopiesAndNewSizesOwnTheirPixels) {
  TLent lent;
  TBitmap32 adopted;
  adopted.Adopt(3, 2, lent.Storage());

  TBitmap32 copy = adopted, assigned, pixels;
  assigned.Assign(adopted);
  pixels.AssignPixels(adopted);
  for (TBitmap32* b : {&copy, &assigned, &pixels}) {
    EXPECT_FALSE(b->PixelsAdopted());
    EXPECT_NE(lent.Pixels.data(), b->Bits());
    EXPECT_EQ(0xFF102030u, b->Pixel(2, 1));
  }
  adopted.Clear(1);
  EXPECT_EQ(0xFF102030u, copy.Pixel(0, 0));

  adopted.SetSize(3, 2);
  EXPECT_EQ(1, lent.Released);
  EXPECT_FALSE(adopted.PixelsAdopted());
  EXPECT_EQ(0u, adopted.Pixel(0, 0));
  EXPECT_EQ(1u, lent.Pixels[0]);  // cleared while adopted, untouched since
}

TEST(Bitmap32Storage, TooFewPixelsAreRefused) {
  TLent lent;
  TBitmap32 bitmap;
  // 4 x 2 needs 8 pixels and only 6 are lent; the refused storage is still given back.
  EXPECT_THROW(bitmap.Adopt(4, 2, lent.Storage()), std::invalid_argument);
  EXPECT_EQ(1, lent.Released);
  EXPECT_TRUE(bitmap.Empty());
}
