/*
 * Writes small pictures in several formats to a sandbox and checks what LoadImageFile makes of
 * them: size, scale, pixels, orientation and the kind of error. The loader reduces large pictures
 * to a working size, so the tests check the size rule with fixed numbers and the pixels against a
 * plain reference loader that reads the same file. Detection goes by content first and by
 * extension for formats without a signature, which decides whether a bad file ends as
 * UnknownFormat or as DecodeFailed.
 */
#include "document/ImageLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "document/FreeImageBitmap.h"
#include "document/ImageLoadReference.h"
#include "support/BitmapCompare.h"
#include "support/ExifJpeg.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"

namespace {

// Returns None when the file loads, so a case that expects an error fails on the comparison. On
// the way it checks that each message names the path.
TImageLoadError ErrorOf(const std::string& path) {
  try {
    LoadImageFile(path);
  } catch (const EImageLoad& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    return e.Kind();
  }
  return TImageLoadError::None;
}

// ----- working scale and size ------------------------------------------------------------------

struct TScaleCase {
  const char* Name;
  uint32_t W, H;
  // In these cases the scale is 1024 / W for wide and square pictures and 768 / H for tall ones;
  // at 1 or above the picture keeps its size.
  double Scale;
  int OutW, OutH;  // the picture's own size when it is kept
};

void PrintTo(const TScaleCase& c, std::ostream* os) { *os << c.Name; }

class WorkingSizeTest : public ::testing::TestWithParam<TScaleCase> {};

// The scale is checked on its own and again through a real file, where the original size must be
// reported even though the bitmap is smaller. The pixel content plays no part.
TEST_P(WorkingSizeTest, ScaleAndReducedBitmap) {
  const TScaleCase& c = GetParam();
  EXPECT_DOUBLE_EQ(c.Scale, WorkingScale(c.W, c.H));

  TSandbox box;
  TFreeImageBitmap dib(FreeImage_Allocate(c.W, c.H, 24));
  const std::string path = SavePicture(dib.get(), FIF_BMP, box.File("pic.bmp"));
  TLoadedImage image = LoadImageFile(path);
  EXPECT_EQ(c.W, image.WidthOrig);
  EXPECT_EQ(c.H, image.HeightOrig);
  // Compared exactly, unlike the literal above: the loader must hand on the very value that
  // WorkingScale gives.
  EXPECT_EQ(WorkingScale(c.W, c.H), image.SpotScale);
  EXPECT_EQ(c.OutW, image.Bitmap.Width());
  EXPECT_EQ(c.OutH, image.Bitmap.Height());
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkingSizeTest,
                         ::testing::Values(TScaleCase{"Landscape3000x2000", 3000, 2000, 1024.0 / 3000, 1024,
                                                      683},
                                           TScaleCase{"Portrait2000x3000", 2000, 3000, 0.256, 512, 768},
                                           TScaleCase{"HalfRowRoundsToEven", 2048, 1365, 0.5, 1024, 682},
                                           TScaleCase{"SmallKept", 800, 600, 1.28, 800, 600},
                                           TScaleCase{"SquareKept", 1000, 1000, 1.024, 1000, 1000},
                                           TScaleCase{"Portrait700x900", 700, 900, 768.0 / 900, 597, 768},
                                           TScaleCase{"Exactly1024Wide", 1024, 500, 1.0, 1024, 500}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The scale is 1024 / 20000 = 0.0512, so 10 rows become 0.512. Cutting the fraction off would
// leave a bitmap without rows.
TEST(WorkingSize, ThinSliverKeepsOnePixel) {
  int w, h;
  WorkingSize(20000, 10, WorkingScale(20000, 10), w, h);
  EXPECT_EQ(1024, w);
  EXPECT_EQ(1, h);
}

// ----- pixels --------------------------------------------------------------------------------

TEST(LoadImageFile, KeepsRowOrderAndAllFourBytes) {
  TSandbox box;
  TFreeImageBitmap dib(FreeImage_Allocate(3, 2, 32));
  // FreeImage rows are bottom-up: scan line 1 is the top row.
  const TColor32 top[3] = {Color32(255, 0, 0, 255), Color32(0, 255, 0, 128), Color32(1, 2, 3, 0)};
  // The alpha values differ, and one top pixel has alpha 0 with a colour of its own, so a loader
  // that dropped or premultiplied the colour of transparent pixels would be caught.
  const TColor32 bottom[3] = {Color32(0, 0, 255, 255), Color32(10, 20, 30, 40), Color32(200, 100, 50, 7)};
  // Copies the pixels as they lie in memory, which works because TColor32 has the byte order of
  // FreeImage's 32-bit pixels. PNG is lossless and 3 x 2 needs no reduction, so the bytes must
  // come back unchanged.
  std::memcpy(FreeImage_GetScanLine(dib.get(), 1), top, sizeof top);
  std::memcpy(FreeImage_GetScanLine(dib.get(), 0), bottom, sizeof bottom);
  TLoadedImage image = LoadImageFile(SavePicture(dib.get(), FIF_PNG, box.File("alpha.png")));

  ASSERT_EQ(3, image.Bitmap.Width());
  ASSERT_EQ(2, image.Bitmap.Height());
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(top[x], image.Bitmap.Pixel(x, 0)) << "top row, x " << x;
    EXPECT_EQ(bottom[x], image.Bitmap.Pixel(x, 1)) << "bottom row, x " << x;
  }
}

struct TSourceCase {
  const char* Name;
  int W, H;
  // Returns a new bitmap and leaves the photo it gets to the caller.
  std::function<TFreeImageBitmap(FIBITMAP*)> Make;  // from a 24-bit photo
  FREE_IMAGE_FORMAT Format;
  const char* Ext;
};

// Cloned so that the result and the caller's photo are two separate bitmaps, each in its own
// TFreeImageBitmap.
TFreeImageBitmap AsIs(FIBITMAP* rgb) { return TFreeImageBitmap(FreeImage_Clone(rgb)); }
TFreeImageBitmap Grey(FIBITMAP* rgb) { return TFreeImageBitmap(FreeImage_ConvertToGreyscale(rgb)); }
// Quantizing gives an 8-bit picture with a palette, so the loader has to look colours up before it
// can blend neighbouring pixels.
TFreeImageBitmap Palette(FIBITMAP* rgb) {
  return TFreeImageBitmap(FreeImage_ColorQuantize(rgb, FIQ_WUQUANT));
}
TFreeImageBitmap WithAlpha(FIBITMAP* rgb) {
  TFreeImageBitmap dib(FreeImage_ConvertTo32Bits(rgb));
  for (unsigned y = 0; y < FreeImage_GetHeight(dib.get()); ++y) {
    BYTE* line = FreeImage_GetScanLine(dib.get(), y);
    for (unsigned x = 0; x < FreeImage_GetWidth(dib.get()); ++x) line[4 * x + 3] = BYTE(x * 7 + y * 3);
  }
  return dib;
}

void PrintTo(const TSourceCase& c, std::ostream* os) { *os << c.Name; }

class FastPathTest : public ::testing::TestWithParam<TSourceCase> {};

// The loader takes shortcuts (reducing before widening to 32 bits); the result must equal the
// plain FreeImage path byte for byte.
TEST_P(FastPathTest, EqualsPlainFreeImagePath) {
  // Both loaders read the same saved file, so JPEG loss is equal on both sides and any difference
  // comes from the loader. The quality 90 goes to JPEG only; other formats get 0.
  const TSourceCase& c = GetParam();
  TSandbox box;
  TFreeImageBitmap photo = SamplePhoto(c.W, c.H);
  TFreeImageBitmap dib = c.Make(photo.get());
  const std::string path =
      SavePicture(dib.get(), c.Format, box.File(std::string("pic") + c.Ext), c.Format == FIF_JPEG ? 90 : 0);

  TLoadedImage expected = LoadImageFileReference(path);
  TLoadedImage actual = LoadImageFile(path);
  EXPECT_EQ(expected.WidthOrig, actual.WidthOrig);
  EXPECT_EQ(expected.HeightOrig, actual.HeightOrig);
  ExpectSameBitmap(expected.Bitmap, actual.Bitmap);
}

// The sizes are mostly odd, so the reduction rarely meets whole pixel steps; 2048 x 1365 is the
// exact half. The two Kept pictures have a scale above 1 and cover conversion without reduction,
// in colour and in grey.
INSTANTIATE_TEST_SUITE_P(
    Sources, FastPathTest,
    ::testing::Values(TSourceCase{"Jpeg3001x1999", 3001, 1999, AsIs, FIF_JPEG, ".jpg"},
                      TSourceCase{"JpegPortrait1999x3001", 1999, 3001, AsIs, FIF_JPEG, ".jpg"},
                      TSourceCase{"Rgb2048x1365", 2048, 1365, AsIs, FIF_BMP, ".bmp"},
                      TSourceCase{"RgbKept801x599", 801, 599, AsIs, FIF_BMP, ".bmp"},
                      TSourceCase{"GreyJpeg2501x1703", 2501, 1703, Grey, FIF_JPEG, ".jpg"},
                      TSourceCase{"GreyKept700x501", 700, 501, Grey, FIF_BMP, ".bmp"},
                      TSourceCase{"Palette1503x1101", 1503, 1101, Palette, FIF_BMP, ".bmp"},
                      TSourceCase{"Rgba1301x1029", 1301, 1029, WithAlpha, FIF_PNG, ".png"}),
    [](const auto& info) { return std::string(info.param.Name); });

// ----- camera orientation ---------------------------------------------------------------------

struct TOrientationCase {
  const char* Name;
  uint16_t Orientation;
  // Turning the stored picture clockwise brings its left side to the top, so orientation 6 puts
  // red on top and orientation 8 puts it at the bottom.
  bool RedOnTop;  // the stored picture is red on the left, blue on the right
};

void PrintTo(const TOrientationCase& c, std::ostream* os) { *os << c.Name; }

class ExifOrientationTest : public ::testing::TestWithParam<TOrientationCase> {};

// The stored picture is 64 x 32 and must open as 32 x 64, with the original size also reported
// upright. The size alone would not tell the two directions apart, so the colours decide.
TEST_P(ExifOrientationTest, OpensUpright) {
  TSandbox box;
  TFreeImageBitmap dib(FreeImage_Allocate(64, 32, 24));
  for (unsigned y = 0; y < 32; ++y) {
    BYTE* line = FreeImage_GetScanLine(dib.get(), y);
    for (unsigned x = 0; x < 64; ++x) {
      // Left half red, right half blue, with all lines alike, so FreeImage's bottom-up order makes
      // no difference here.
      line[3 * x + 0] = x < 32 ? 0 : 255;  // blue
      line[3 * x + 2] = x < 32 ? 255 : 0;  // red
    }
  }
  const std::string plain = FileBytes(SavePicture(dib.get(), FIF_JPEG, box.File("plain.jpg"), 95));
  // The orientation is added to the finished JPEG bytes, so both cases share the same stored
  // pixels.
  const std::string path = box.Write("rotated.jpg", WithOrientation(plain, GetParam().Orientation));

  TLoadedImage image = LoadImageFile(path);
  EXPECT_EQ(32u, image.WidthOrig);
  EXPECT_EQ(64u, image.HeightOrig);
  ASSERT_EQ(32, image.Bitmap.Width());
  ASSERT_EQ(64, image.Bitmap.Height());
  // Samples the middle of each half, 24 rows away from the colour border at row 32, where JPEG
  // smears the two colours. The wide limits of 200 and 50 allow for the remaining loss.
  const TColor32 top = image.Bitmap.Pixel(16, 8), bottom = image.Bitmap.Pixel(16, 56);
  const TColor32 red = GetParam().RedOnTop ? top : bottom, blue = GetParam().RedOnTop ? bottom : top;
  EXPECT_GT(RedComponent(red), 200);
  EXPECT_LT(BlueComponent(red), 50);
  EXPECT_GT(BlueComponent(blue), 200);
  EXPECT_LT(RedComponent(blue), 50);
}

INSTANTIATE_TEST_SUITE_P(Exif, ExifOrientationTest,
                         ::testing::Values(TOrientationCase{"Rotate90Clockwise", 6, true},
                                           TOrientationCase{"Rotate90CounterClockwise", 8, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ----- formats and broken files ----------------------------------------------------------------

TEST(DetectImageFormat, TargaKnownOnlyByExtension) {
  // These Targa bytes carry no signature, so only the extension can name the format, in any case
  // of letters; under .jpg the same bytes stay unknown. The extension is enough even for a file
  // that does not exist, as with missing.cut. Where the content has a signature it wins: a PNG
  // named .tga is a PNG.
  TSandbox box;
  EXPECT_EQ(FIF_TARGA, DetectImageFormat(box.Write("old.TgA", Targa15Bytes())));
  EXPECT_EQ(FIF_TARGA, DetectImageFormat(box.Write("old.targa", Targa15Bytes())));
  EXPECT_EQ(FIF_UNKNOWN, DetectImageFormat(box.Write("old.jpg", Targa15Bytes())));
  EXPECT_EQ(FIF_CUT, DetectImageFormat(box.File("missing.cut")));
  EXPECT_EQ(FIF_PNG, DetectImageFormat(SavePicture(SamplePortrait().get(), FIF_PNG, box.File("png.tga"))));
}

TEST(LoadImageFile, OpensTargaThroughItsExtension) {
  TSandbox box;
  TLoadedImage image = LoadImageFile(box.Write("old.tga", Targa15Bytes()));
  // The four corners have four different colours, so a flipped or mirrored picture would fail.
  ASSERT_EQ(2, image.Bitmap.Width());
  ASSERT_EQ(2, image.Bitmap.Height());
  EXPECT_EQ(Color32(255, 0, 0), image.Bitmap.Pixel(0, 0));
  EXPECT_EQ(Color32(255, 255, 255), image.Bitmap.Pixel(1, 0));
  EXPECT_EQ(Color32(0, 255, 0), image.Bitmap.Pixel(0, 1));
  EXPECT_EQ(Color32(0, 0, 255), image.Bitmap.Pixel(1, 1));
}

TEST(LoadImageFile, BadFilesGiveErrorsNotCrashes) {
  TSandbox box;
  TFreeImageBitmap photo = SamplePhoto(300, 200);
  const std::string jpeg = FileBytes(SavePicture(photo.get(), FIF_JPEG, box.File("whole.jpg"), 90));
  const std::string png = FileBytes(SavePicture(photo.get(), FIF_PNG, box.File("whole.png")));
  std::string garbage(5000, '\0');
  // A fixed formula instead of a random generator, so each run tests the same bytes. The cast
  // keeps the low eight bits of the shifted product.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char(i * 2654435761u >> 13);

  // The same garbage fails differently by name: .jpg is not accepted without a signature, while
  // .tga passes detection and fails in the decoder. The first 100 bytes of the JPEG and half of
  // the PNG keep their signature, so they are recognised and fail later.
  const struct {
    std::string Name, Content;
    TImageLoadError Expected;
  } cases[] = {
      {"targa-named.jpg", Targa15Bytes(), TImageLoadError::UnknownFormat},
      {"garbage.jpg", garbage, TImageLoadError::UnknownFormat},
      {"garbage.tga", garbage, TImageLoadError::DecodeFailed},
      {"empty.tga", "", TImageLoadError::DecodeFailed},
      {"header-only.jpg", jpeg.substr(0, 100), TImageLoadError::DecodeFailed},
      {"truncated.png", png.substr(0, png.size() / 2), TImageLoadError::DecodeFailed},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Expected, ErrorOf(box.Write(c.Name, c.Content))) << c.Name;
}

TEST(LoadImageFile, TruncatedJpegDecodesWhatIsThere) {
  TSandbox box;
  TFreeImageBitmap photo = SamplePhoto(300, 200);
  const std::string jpeg = FileBytes(SavePicture(photo.get(), FIF_JPEG, box.File("whole.jpg"), 90));
  // Unlike half a PNG, half a JPEG opens: the size comes from the header and the decoder fills in
  // what is absent. Only the size is checked, since the lower part has no defined content.
  TLoadedImage image = LoadImageFile(box.Write("half.jpg", jpeg.substr(0, jpeg.size() / 2)));
  EXPECT_EQ(300, image.Bitmap.Width());
  EXPECT_EQ(200, image.Bitmap.Height());
}

TEST(LoadImageFile, MissingFile) {
  TSandbox box;
  // Without content to look at, .jpg gives no format, while .tga is accepted by its extension and
  // fails only when the file is decoded. No picture was read by then, so the error reports a size
  // of 0 x 0.
  EXPECT_EQ(TImageLoadError::UnknownFormat, ErrorOf(box.File("missing.jpg")));
  try {
    LoadImageFile(box.File("missing.tga"));
    FAIL() << "no error";
  } catch (const EImageLoad& e) {
    EXPECT_EQ(TImageLoadError::DecodeFailed, e.Kind());
    EXPECT_EQ(0u, e.WidthOrig());
    EXPECT_EQ(0u, e.HeightOrig());
  }
}

// ----- file facts ------------------------------------------------------------------------------

TEST(ReadImageFileFacts, SizeInKilobytesRoundedHalfToEven) {
  TSandbox box;
  // In units of 1024 bytes these are 1.5, 2.5, 0.5 and 3.5, which round to 2, 2, 0 and 4. Rounding
  // halves up would give 3 for 2560 and 1 for 512.
  for (auto [bytes, kb] : {std::pair<size_t, uint64_t>{1536, 2}, {2560, 2}, {512, 0}, {3584, 4}}) {
    TImageFileFacts facts = ReadImageFileFacts(box.Write("f.bin", std::string(bytes, 'x')));
    EXPECT_EQ(kb, facts.SizeKB) << bytes << " bytes";
    EXPECT_EQ("f.bin", facts.Name);
    EXPECT_TRUE(facts.ModifiedTime.has_value());
  }
  // A file that is not there causes no exception: the name still comes from the path, the time
  // stays empty and the size is 0.
  TImageFileFacts missing = ReadImageFileFacts(box.File("gone.tga"));
  EXPECT_EQ("gone.tga", missing.Name);
  EXPECT_FALSE(missing.ModifiedTime.has_value());
  EXPECT_EQ(0u, missing.SizeKB);
}

}  // namespace
