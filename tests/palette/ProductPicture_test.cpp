#include "palette/ProductPicture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Sandbox.h"

namespace {

// Pixels by letter. Upper case and 'g', 'h' are opaque or as drawn; 't' and 'r' are white and
// red made transparent; '.' is a transparent pixel of the text stamp.
const std::map<char, TColor32> kColours = {{'R', 0xFFFF0000}, {'B', 0xFF0000FF}, {'q', 0x80FF0000},
                                           {'r', 0x00FF0000}, {'t', 0x00FFFFFF}, {'g', 0xFF808080},
                                           {'h', 0x80808080}, {'H', 0xFFBFBFBF}, {'.', 0x00000000}};

using TArt = std::vector<std::string>;

TBitmap32 FromArt(const TArt& art) {
  TBitmap32 b;
  if (art.empty()) return b;
  b.SetSize(int(art[0].size()), int(art.size()));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, kColours.at(art[size_t(y)][size_t(x)]));
  return b;
}

TArt ToArt(const TBitmap32& b) {
  TArt art;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) {
      char letter = '?';
      for (const auto& [c, colour] : kColours)
        if (colour == b.Pixel(x, y)) letter = c;
      row += letter;
    }
    art.push_back(row);
  }
  return art;
}

struct TPictureCase {
  const char* Name;
  std::function<std::string(const TSandbox&)> PicturePath;
  TArt Shown;  // the picture shown so far
  int ControlWidth;
  TArt Text;  // the rendered "N.A."
  int ControlHeight;
  TArt Expected;
};

class ProductPictureTest : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(ProductPictureTest, Shows) {
  const TPictureCase& c = GetParam();
  TSandbox sandbox;
  const TProductPicture picture =
      ProductPicture(c.PicturePath(sandbox), FromArt(c.Shown), c.ControlWidth, FromArt(c.Text));
  EXPECT_EQ(picture.ControlHeight, c.ControlHeight);
  EXPECT_EQ(ToArt(picture.Bitmap), c.Expected);
}

std::string PictureFile(const TSandbox& sandbox) {
  const std::string path = sandbox.File("lipstick.bmp");
  FromArt({"RqB", "BRR"}).SaveToFile(path);
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProductPictureTest,
    ::testing::Values(
        // Alpha does not count: the half-transparent red is the corner colour too.
        TPictureCase{
            "FileAtItsSizeCornerColourTransparent", PictureFile, {"BBBB"}, 237, {"g"}, 2, {"rrB", "Brr"}},
        TPictureCase{"NoFileAndNothingShownYet",
                     [](const TSandbox&) { return std::string(); },
                     {},
                     237,
                     {"g"},
                     200,
                     {}},
        // Text 5 x 1 goes to (Round(2.5), Round(0.5)) = (2, 0); the picture beyond the control's
        // width keeps its pixels, and the text covers them too.
        TPictureCase{"PlaceholderOverThePictureShownSoFar",
                     [](const TSandbox&) { return std::string("C:\\Picsa.bmp"); },
                     {"RRRRRR", "RRRRRR", "RRRRRR"},
                     5,
                     {"hgggg"},
                     200,
                     {"ttHggg", "tttttR", "tttttR"}},
        TPictureCase{"PlaceholderTextAtHalfItsSize",
                     [](const TSandbox& s) { return s.File("missing.bmp"); },
                     {"RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR"},
                     8,
                     {"ggg", "g.g", "ggg"},
                     200,
                     {"tttttttt", "tttttttt", "ttgggttt", "ttgtgttt", "ttgggttt"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ProductPicture, UnreadableFileThrows) {
  TSandbox sandbox;
  const std::string path = sandbox.Write("broken.bmp", "not a bitmap");
  EXPECT_THROW(ProductPicture(path, TBitmap32(), 237, TBitmap32()), std::runtime_error);
}

}  // namespace
