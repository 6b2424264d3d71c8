#include "palette/Palette.h"

#include <gtest/gtest.h>

#include "support/Sandbox.h"

namespace {

// The palette read once holds what the per-call readers give for each section, product k at
// image index k, and its used-products entry names the category it was painted in.
TEST(Palette, ReadOnceAsTheReadersGiveIt) {
  TSandbox box;
  const std::string file = box.Write("KSPalette.ini",
                                     "[Global]\nKey=1\n"
                                     "[Red]\nCategory=2\nColor=255\nCaption=RED\nName=Red lips\nAlpha=90\n"
                                     "Weight=4\nGloss=20\nFilePath=products/\nFileName=red.bmp\n"
                                     "Link=https://example.org/red\n"
                                     "[Bare]\nCategory=7\n");
  const TPalette palette(file);
  // The file may change or go afterwards: the palette is what was read.
  box.Write("KSPalette.ini", "[Global]\n");
  EXPECT_EQ(palette.CategoryCount(), 7);
  ASSERT_EQ(palette.Products().size(), 2u);

  const TProduct* red = palette.Product(0);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->Item.Section, "Red");
  EXPECT_EQ(red->Item.Category, 1);
  EXPECT_EQ(red->Item.Color, TColor(255));
  EXPECT_EQ(red->Settings.Alpha, 90);
  EXPECT_EQ(red->Settings.Weight, 4);
  EXPECT_EQ(red->Settings.Gloss, 20);
  EXPECT_EQ(red->Settings.PicturePath, "products/red.bmp");
  const THistoryRecord record = red->Record(3);
  EXPECT_EQ(record.Category, 3);
  EXPECT_EQ(record.Caption, "Red");
  EXPECT_EQ(record.Name, "Red lips");
  EXPECT_EQ(record.Color, "255");
  EXPECT_EQ(record.Link, "https://example.org/red");

  const TProduct* bare = palette.Product(1);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->Item.Name, "NA");     // the button's hint
  EXPECT_EQ(bare->Record(6).Name, "");  // the page lists no name
  EXPECT_EQ(bare->Settings.Alpha, 255);
  EXPECT_EQ(palette.Product(2), nullptr);
  EXPECT_EQ(palette.Product(-1), nullptr);

  const TPalette missing(box.File("missing.ini"));
  EXPECT_EQ(missing.CategoryCount(), 0);
  EXPECT_TRUE(missing.Products().empty());
}

}  // namespace
