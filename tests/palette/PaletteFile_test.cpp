/*
 * Checks the readers of the palette INI format against small files written into a TSandbox.
 * Products are the sections after the first; Category is one-based in the file but zero-based in
 * the items handed out. GetCategoryCount sizes whatever is kept per category, ReadPaletteItems
 * lists the products, and an item's Section is the key that ReadProductSettings then looks up in
 * the same file. The last two tests run these functions on the bundled palette and on the example
 * in README.md, so edits to either file can fail here.
 */
#include "palette/PaletteFile.h"

#include <gtest/gtest.h>

#include "palette/PaletteKey.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"

namespace {

// The result is the largest Category value, not the number of different ones: 3 and 1 give 3.
// Negative and non-numeric values add nothing, and values above 64 give 64, which bounds
// containers sized by the count.
TEST(GetCategoryCount, HighestCategoryOfAnySection) {
  const struct {
    const char* name;
    std::string content;
    int count;
  } cases[] = {
      {"empty file", "", 0},
      {"no categories", "[Global]\n[A]\nColor=1\n", 0},
      {"only negative", "[Global]\n[A]\nCategory=-3\n", 0},
      {"gap and order", "[Global]\n[A]\nCategory=3\n[B]\nCategory=1\n", 3},
      {"hex value", "[Global]\n[A]\nCategory=$A\n", 10},
      {"not a number", "[Global]\n[A]\nCategory=two\n[B]\nCategory=2\n", 2},
      {"at the limit", "[Global]\n[A]\nCategory=64\n", 64},
      // Found by fuzzing: start-up spun and asked for 2 x 8 GiB of spot settings.
      {"largest integer", "[Global]\n[A]\nCategory=$7FFFFFFF\n[B]\nCategory=2\n", 64},
      {"colour pasted into Category", "[Global]\n[A]\nCategory=$00523F1A\n", 64},
      {"one above the limit", "[Global]\n[A]\nCategory=65\n", 64},
  };
  TSandbox box;
  // Each case overwrites the same p.ini, so the count must come from the file as it is at the
  // call.
  for (const auto& c : cases) EXPECT_EQ(GetCategoryCount(box.Write("p.ini", c.content)), c.count) << c.name;
  EXPECT_EQ(GetCategoryCount(box.File("missing.ini")), 0);
}

// [Global] yields no item even though it has a Category here. The order is that of the file, so B
// stays before A.
TEST(ReadPaletteItems, EverySectionAfterTheFirstInFileOrder) {
  TSandbox box;
  const std::string file = box.Write("p.ini",
                                     "[Global]\nKey=0\nCategory=9\n"
                                     "[B]\nCategory=1\nColor=$000000FF\nCaption=BB\nName=Bee\n"
                                     "[A]\nCategory=1\nColor=$00808080\n"
                                     "[Stray]\nColor=$00FFFFFF\n"
                                     "[Third]\nCategory=3\nColor=16771818\n");
  const std::vector<TPaletteItem> items = ReadPaletteItems(file);
  // Stops the test on a wrong size, since the loop below indexes four items.
  ASSERT_EQ(items.size(), 4u);
  // Category is the stored number minus one: 1 becomes 0 and 3 becomes 2. Stray has no Category
  // and gets -2, which is no valid index. Caption and Name fall back to NA. Colours may be written
  // in hexadecimal with $ or in decimal.
  const struct {
    const char* section;
    TColor color;
    int category;
    const char* caption;
    const char* name;
  } expected[] = {{"B", 0x0000FF, 0, "BB", "Bee"},
                  {"A", 0x808080, 0, "NA", "NA"},
                  {"Stray", 0xFFFFFF, -2, "NA", "NA"},
                  {"Third", 16771818, 2, "NA", "NA"}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(expected[k].section);
    EXPECT_EQ(items[k].Section, expected[k].section);
    EXPECT_EQ(items[k].Color, expected[k].color);
    EXPECT_EQ(items[k].Category, expected[k].category);
    EXPECT_EQ(items[k].Caption, expected[k].caption);
    EXPECT_EQ(items[k].Name, expected[k].name);
    // The image index is the product's position in the file, counted from 0.
    EXPECT_EQ(items[k].ImageIndex, k);
  }
  EXPECT_TRUE(ReadPaletteItems(box.Write("one.ini", "[Global]\nKey=0\n")).empty());
  EXPECT_TRUE(ReadPaletteItems(box.File("missing.ini")).empty());
}

TEST(ReadProductSettings, ValuesDefaultsAndPicturePath) {
  TSandbox box;
  const std::string file =
      box.Write("p.ini",
                "[Global]\n"
                "[Full]\nAlpha=120\nWeight=4\nGloss=60\nFilePath=products/\nFileName=a.bmp\n"
                "[Bare]\nCategory=1\n"
                "[Win]\nFilePath=C:\\Pics\nFileName=a.bmp\n");
  // PicturePath is FilePath and FileName joined as they stand, without an added separator: C:\Pics
  // and a.bmp give C:\Picsa.bmp. FilePath therefore has to end in its own separator, as products/
  // does. A section that is not in the file gives the same defaults as one without these entries.
  const struct {
    const char* section;
    int alpha, weight, gloss;
    const char* path;
  } cases[] = {{"Full", 120, 4, 60, "products/a.bmp"},
               {"Bare", 255, 1, 0, ""},
               {"Win", 255, 1, 0, "C:\\Picsa.bmp"},
               {"Missing", 255, 1, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const TProductSettings p = ReadProductSettings(file, c.section);
    EXPECT_EQ(p.Alpha, c.alpha);
    EXPECT_EQ(p.Weight, c.weight);
    EXPECT_EQ(p.Gloss, c.gloss);
    EXPECT_EQ(p.PicturePath, c.path);
  }
}

// The fields are the texts as stored: the colour stays $003C14DC or 255 and is not converted. A
// missing Name is empty here, where ReadPaletteItems gives NA.
TEST(ReadHistoryFields, RawTextsWithEmptyDefaults) {
  TSandbox box;
  const std::string file = box.Write(
      "p.ini",
      "[Global]\n[Red]\nName=Crimson\nColor=$003C14DC\nLink=https://example.com/red\n[Bare]\nColor=255\n");
  const THistoryFields red = ReadHistoryFields(file, "Red");
  EXPECT_EQ(red.Name, "Crimson");
  EXPECT_EQ(red.Color, "$003C14DC");
  EXPECT_EQ(red.Link, "https://example.com/red");
  const THistoryFields bare = ReadHistoryFields(file, "Bare");
  EXPECT_EQ(bare.Name, "");
  EXPECT_EQ(bare.Color, "255");
  EXPECT_EQ(bare.Link, "");
}

TEST(ReadSpotSettings, StoredPairsWithDefault50) {
  TSandbox box;
  // The number in an entry name is the zero-based index: SpotSize1 lands in size[1] and Intensity2
  // in intensity[2]. With a count of 3 the indices end at 2, so SpotSize3 is not taken.
  const std::string file = box.Write("Kosmara.ini", "[Spot]\nSpotSize1=120\nIntensity2=30\nSpotSize3=7\n");
  // The vectors start with different lengths and old values to show that both end up with exactly
  // the requested count and nothing left over.
  std::vector<int> size{1, 2, 3, 4, 5}, intensity;
  ReadSpotSettings(file, 3, size, intensity);
  EXPECT_EQ(size, (std::vector<int>{50, 120, 50}));
  EXPECT_EQ(intensity, (std::vector<int>{50, 50, 30}));
  ReadSpotSettings(box.File("missing.ini"), 2, size, intensity);
  EXPECT_EQ(size, (std::vector<int>{50, 50}));
  EXPECT_EQ(intensity, (std::vector<int>{50, 50}));
  ReadSpotSettings(file, 0, size, intensity);
  EXPECT_TRUE(size.empty() && intensity.empty());
}

TEST(CategoryCaption, FromTheLanguageFileEmptyWhenMissing) {
  TSandbox box;
  const std::string file =
      box.Write("KSLang.ini", "[FormMain]\nFormMain.CategoryButtons.Category1.Caption=Gloss\n");
  // The index goes into the entry name unchanged, so the zero-based Category of an item can be
  // passed directly.
  EXPECT_EQ(CategoryCaption(file, 1), "Gloss");
  EXPECT_EQ(CategoryCaption(file, 0), "");
  EXPECT_EQ(CategoryCaption(box.File("missing.ini"), 1), "");
}

// The bundled data: every product in an existing category with a picture, and a caption for
// every category.
TEST(BundledPalette, ProductsCategoriesAndCaptions) {
  const std::string palette = DataDir() + "KSPalette.ini";
  const int count = GetCategoryCount(palette);
  EXPECT_GE(count, 5);
  const std::vector<TPaletteItem> items = ReadPaletteItems(palette);
  EXPECT_GE(items.size(), 30u);
  // Sized by the highest category, so a number that no product uses keeps its 0 and fails the
  // check at the end.
  std::vector<int> perCategory(count);
  for (const TPaletteItem& item : items) {
    SCOPED_TRACE(item.Section);
    // Must come before the increment: a product without a Category has -2 here and would index
    // outside perCategory.
    ASSERT_TRUE(item.Category >= 0 && item.Category < count);
    ++perCategory[item.Category];
    EXPECT_LE(item.Caption.size(), 4u);
    const TProductSettings p = ReadProductSettings(palette, item.Section);
    EXPECT_TRUE(p.PicturePath.starts_with("products/") && p.PicturePath.ends_with(".bmp"));
    EXPECT_TRUE(p.Alpha > 0 && p.Alpha <= 255);
    EXPECT_TRUE(p.Weight >= 1 && p.Weight <= 10);
  }
  for (int i = 0; i < count; ++i) {
    EXPECT_GT(perCategory[i], 0) << i;
    EXPECT_NE(CategoryCaption(DataDir() + "KSLang.ini", i), "") << i;
  }
}

// The example palette of README.md, copied as it stands, is signed for the default build and
// puts its product in the first category (comments written after the values once became part of
// them, and the example had no category).
TEST(ReadmePalette, CopiedAsItStandsLoadsItsProduct) {
  const std::string readme = FileBytes(DataDir() + "../README.md");
  const size_t start = readme.find("```ini\n");
  ASSERT_NE(start, std::string::npos) << "no ini block in README.md";
  // The search starts after the 7 characters of the opening fence, which would otherwise be found
  // again as the closing one.
  const size_t end = readme.find("```", start + 7);
  ASSERT_NE(end, std::string::npos);
  TSandbox box;
  const std::string palette = box.Write("KSPalette.ini", readme.substr(start + 7, end - start - 7));

  // The Key in the README block has to match the block's own text for this constant, so a change
  // to the example usually needs a new key.
  EXPECT_EQ(VerifyPaletteKey(palette, 1577058305), TPaletteKeyState::Valid);
  EXPECT_EQ(GetCategoryCount(palette), 1);
  const std::vector<TPaletteItem> items = ReadPaletteItems(palette);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Section, "Crimson Velvet");
  EXPECT_EQ(items[0].Category, 0);
  EXPECT_EQ(items[0].Color, 0x003A1EC4);
  EXPECT_EQ(items[0].Caption, "CRIM");
  const TProductSettings p = ReadProductSettings(palette, items[0].Section);
  EXPECT_EQ(p.Alpha, 180);
  EXPECT_EQ(p.Weight, 3);
  EXPECT_EQ(p.Gloss, 0);
  EXPECT_EQ(p.PicturePath, "products/lips_crimson_velvet.bmp");
}

}  // namespace
