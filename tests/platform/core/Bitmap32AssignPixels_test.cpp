/*
 * Checks that AssignPixels replaces a bitmap's size and pixel contents while its draw mode,
 * combine mode, master alpha, outer colour, resampler and pen colour keep their values, and that
 * assigning a bitmap to itself leaves it intact.
 */
#include <gtest/gtest.h>

#include "platform/core/Bitmap32.h"

TEST(Bitmap32AssignPixels, TakesSizeAndPixelsKeepsBlendSettings) {
  TBitmap32 src;
  src.SetSize(3, 2);
  for (int i = 0; i < 6; ++i) src.Bits()[i] = 0x10203040u * uint32_t(i + 1);

  TBitmap32 dst;
  dst.SetSize(5, 5);
  dst.DrawMode = TDrawMode::dmBlend;
  dst.CombineMode = TCombineMode::cmMerge;
  dst.MasterAlpha = 77;
  dst.OuterColor = 0xFF112233;
  dst.Resampler = TResamplerKind::rkLinear;
  dst.PenColor = 0xA0000000;

  dst.AssignPixels(src);
  ASSERT_EQ(dst.Width(), 3);
  ASSERT_EQ(dst.Height(), 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst.Bits()[i], src.Bits()[i]) << "pixel " << i;
  EXPECT_EQ(dst.DrawMode, TDrawMode::dmBlend);
  EXPECT_EQ(dst.CombineMode, TCombineMode::cmMerge);
  EXPECT_EQ(dst.MasterAlpha, 77);
  EXPECT_EQ(dst.OuterColor, 0xFF112233u);
  EXPECT_EQ(dst.Resampler, TResamplerKind::rkLinear);
  EXPECT_EQ(dst.PenColor, 0xA0000000u);

  dst.AssignPixels(dst);  // onto itself: nothing changes
  EXPECT_EQ(dst.Width(), 3);
  // src was not involved in the self-assignment, so it still serves as the reference.
  EXPECT_EQ(dst.Bits()[5], src.Bits()[5]);
}
