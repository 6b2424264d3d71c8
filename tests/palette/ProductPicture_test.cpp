#include "palette/ProductPicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/InProcessSource.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"
#include "support/TableCases.h"

namespace {

TInProcessSource InProcess;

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

void PrintTo(const TPictureCase& c, std::ostream* os) { *os << c.Name; }

class ProductPictureTest : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(ProductPictureTest, Shows) {
  const TPictureCase& c = GetParam();
  TSandbox sandbox;
  const TProductPicture picture =
      ProductPicture(InProcess, c.PicturePath(sandbox), FromArt(c.Shown), c.ControlWidth, FromArt(c.Text));
  EXPECT_EQ(picture.ControlHeight, c.ControlHeight);
  EXPECT_EQ(ToArt(picture.Bitmap), c.Expected);
}

std::string PictureFile(const TSandbox& sandbox) {
  const std::string path = sandbox.File("lipstick.bmp");
  FromArt({"RqB", "BRR"}).SaveToFile(path);
  return path;
}

// 8-bit BMPs of {"RRB", "BRR"}, colour 0 red and colour 1 blue, rows from the bottom: plain, and
// run-length coded by hand (FreeImage does not read its own run-length BMPs back).
std::string EightBitFile(const TSandbox& sandbox) {
  TFreeImageBitmap dib(FreeImage_Allocate(3, 2, 8));
  RGBQUAD* colours = FreeImage_GetPalette(dib.get());
  colours[0] = RGBQUAD{0, 0, 255, 0};  // blue, green, red, reserved
  colours[1] = RGBQUAD{255, 0, 0, 0};
  const BYTE rows[2][3] = {{1, 0, 0}, {0, 0, 1}};
  for (unsigned y = 0; y < 2; ++y) std::memcpy(FreeImage_GetScanLine(dib.get(), y), rows[y], 3);
  return SavePicture(dib.get(), FIF_BMP, sandbox.File("lipstick8.bmp"));
}

std::string EightBitRunLengthFile(const TSandbox& sandbox) {
  const std::string colours("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);
  // Runs of (count, colour); 0 0 ends the first row, 0 1 the bitmap.
  const std::string runs("\x01\x01\x02\x00\x00\x00\x02\x00\x01\x01\x00\x01", 12);
  return sandbox.Write("lipstick8rle.bmp", BmpHeader(3, 2, 8, 1, 2) + colours + runs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProductPictureTest,
    ::testing::Values(
        // Alpha does not count: the half-transparent red is the corner colour too.
        TPictureCase{
            "FileAtItsSizeCornerColourTransparent", PictureFile, {"BBBB"}, 237, {"g"}, 2, {"rrB", "Brr"}},
        TPictureCase{"EightBitFile", EightBitFile, {"BBBB"}, 237, {"g"}, 2, {"rrB", "Brr"}},
        TPictureCase{"EightBitRunLengthFile", EightBitRunLengthFile, {}, 237, {"g"}, 2, {"rrB", "Brr"}},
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
    CaseName);

// A photograph would be brought down to 768 pixels high; a product picture is shown as stored.
TEST(ProductPicture, TallPictureKeepsItsSize) {
  TSandbox sandbox;
  const std::string path = SavePicture(Gradient(3, 1024).get(), FIF_BMP, sandbox.File("tall.bmp"));
  const TProductPicture picture = ProductPicture(InProcess, path, TBitmap32(), 237, TBitmap32());
  EXPECT_EQ(3, picture.Bitmap.Width());
  EXPECT_EQ(1024, picture.ControlHeight);
}

// Larger than any product picture needs: the placeholder, before a pixel is decoded (the 1 KB
// run-length file would take 800 MB).
TEST(ProductPicture, PictureLargerThanTheControlNeedsGivesThePlaceholder) {
  TSandbox sandbox;
  const std::string runs = std::string(1000, '\0') + std::string("\0\1", 2);  // end of line, then of bitmap
  for (const std::string& path : {sandbox.Write("huge-rle.bmp", BmpHeader(10000, 10000, 8, 1, 0) + runs),
                                  SavePicture(Gradient(1025, 2).get(), FIF_BMP, sandbox.File("wide.bmp")),
                                  SavePicture(Gradient(2, 1025).get(), FIF_BMP, sandbox.File("tall.bmp"))}) {
    const TProductPicture picture =
        ProductPicture(InProcess, path, FromArt(TArt(5, "RRRRRRRR")), 8, FromArt({"ggg", "g.g", "ggg"}));
    EXPECT_EQ(kProductPlaceholderHeight, picture.ControlHeight) << path;
    EXPECT_EQ(TArt({"tttttttt", "tttttttt", "ttgggttt", "ttgtgttt", "ttgggttt"}), ToArt(picture.Bitmap))
        << path;
  }
}

// The decoder is not taken on trust (in the program it is a process of its own): a picture larger
// than the largest side it was asked for gives the placeholder all the same.
TEST(ProductPicture, DecoderHandingBackALargerPictureGivesThePlaceholder) {
  struct TDecoderIgnoringTheSide : TInProcessSource {
    TLoadedImage AsStored(const std::string& path, uint32_t) override { return LoadImageFileAsStored(path); }
  } decoder;
  TSandbox sandbox;
  const std::string path = SavePicture(Gradient(1025, 2).get(), FIF_BMP, sandbox.File("wide.bmp"));
  const TProductPicture picture =
      ProductPicture(decoder, path, FromArt(TArt(5, "RRRRRRRR")), 8, FromArt({"ggg", "g.g", "ggg"}));
  EXPECT_EQ(kProductPlaceholderHeight, picture.ControlHeight);
  EXPECT_EQ(TArt({"tttttttt", "tttttttt", "ttgggttt", "ttgtgttt", "ttgggttt"}), ToArt(picture.Bitmap));
}

TEST(ProductPicture, FileThatIsNoReadableBitmapThrows) {
  TSandbox sandbox;
  TFreeImageBitmap png(FreeImage_Allocate(2, 2, 24));
  for (const std::string& path :
       {sandbox.Write("broken.bmp", "not a bitmap"), sandbox.Write("short.bmp", BmpHeader(64, 64, 24)),
        SavePicture(png.get(), FIF_PNG, sandbox.File("picture.bmp"))})
    EXPECT_THROW(ProductPicture(InProcess, path, TBitmap32(), 237, TBitmap32()), std::runtime_error) << path;
}

}  // namespace
