// HEIC, AVIF and WebP pictures through the loader: the samples of the image fuzz corpus (see
// support/PhoneSamples.h) and damaged copies of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/PictureParameter.h"
#include "image/HeifReader.h"
#include "image/ImageLoader.h"
#include "image/WebpReader.h"
#include "platform/core/Files.h"
#include "support/BitmapCompare.h"
#include "support/PhoneSamples.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"

namespace {

// Each channel of actual within tolerance of expected.
::testing::AssertionResult Near(TColor32 expected, TColor32 actual, int tolerance) {
  for (int shift : {0, 8, 16, 24}) {
    const int e = int(expected >> shift & 0xFF), a = int(actual >> shift & 0xFF);
    if (std::abs(e - a) > tolerance)
      return ::testing::AssertionFailure()
             << "channel at bit " << shift << ": expected " << e << ", got " << a;
  }
  return ::testing::AssertionSuccess();
}

// The stored picture turned upright as the EXIF orientation says (the turns FreeImage gives JPEGs).
TBitmap32 Upright(const TBitmap32& stored, int orientation) {
  const int w = stored.Width(), h = stored.Height();
  const bool sideways = orientation >= 5;
  TBitmap32 out;
  out.SetSize(sideways ? h : w, sideways ? w : h);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      int sx = x, sy = y;  // the stored pixel shown at x, y
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
      }
      out.ScanLine(y)[x] = stored.Pixel(sx, sy);
    }
  return out;
}

// ----- the samples' pixels ---------------------------------------------------------------------

struct TSampleCase {
  const char* Name;
  const char* File;
  TSampleColours Colours;
  // 0: every pixel exact (lossless samples). Otherwise the most a channel of a quarter's centre
  // may differ from the source's colour (kWebpSampleColours) after the lossy codec: the samples
  // differ by up to 10 (HEVC at quality 50 in 4:2:0, as heif-convert decodes it too).
  int Tolerance;
};

void PrintTo(const TSampleCase& c, std::ostream* os) { *os << c.Name; }

class SampleTest : public ::testing::TestWithParam<TSampleCase> {};

// Small pictures keep their size (the working scale is above 1), and nothing is turned.
TEST_P(SampleTest, OpensWithItsPixels) {
  TSandbox box;
  const std::string path = WritePhoneSample(box, GetParam().Name, GetParam().File);
  const TLoadedImage image = LoadImageFile(path);
  EXPECT_EQ(24u, image.WidthOrig);
  EXPECT_EQ(16u, image.HeightOrig);
  EXPECT_DOUBLE_EQ(1024.0 / 24, image.SpotScale);
  const TBitmap32 expected = SampleQuarters(GetParam().Colours);
  if (GetParam().Tolerance == 0) {
    ExpectSameBitmap(expected, image.Bitmap);
    return;
  }
  ASSERT_EQ(24, image.Bitmap.Width());
  ASSERT_EQ(16, image.Bitmap.Height());
  for (auto [x, y] : {std::pair{6, 4}, {18, 4}, {6, 12}, {18, 12}})
    EXPECT_TRUE(Near(expected.Pixel(x, y), image.Bitmap.Pixel(x, y), GetParam().Tolerance)) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Phones, SampleTest,
    ::testing::Values(TSampleCase{"heic-lossless", "lossless.heic", kHeifSampleColours, 0},
                      TSampleCase{"avif-lossless", "lossless.avif", kHeifSampleColours, 0},
                      TSampleCase{"webp-lossless", "lossless.webp", kWebpSampleColours, 0},
                      // HEVC and AV1 at quality 50, WebP at 80.
                      TSampleCase{"heic-lossy", "lossy.heic", kWebpSampleColours, 12},
                      TSampleCase{"avif-lossy", "lossy.avif", kWebpSampleColours, 12},
                      TSampleCase{"webp-lossy", "lossy.webp", kWebpSampleColours, 12}),
    [](const auto& info) {
      std::string name = info.param.Name;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

// The pixels libwebp decodes in this thread are FreeImage's loader's, byte for byte: lossy (on
// the width where libwebp would start a thread), lossless, with alpha.
TEST(PhonePictures, WebpDecodedAsFreeImageDecodesIt) {
  TSandbox box;
  for (const char* name : {"webp-1200x900", "webp-lossy", "webp-lossless", "webp-lossless-alpha"}) {
    SCOPED_TRACE(name);
    const std::string path = WritePhoneSample(box, name, "picture.webp");
    const TFreeImageBitmap expected(FreeImage_Load(FIF_WEBP, path.c_str(), 0));
    const TFd fd = OpenForReading(path);
    const TFreeImageBitmap actual(DecodeWebpPicture(fd.Get(), FileBytes(path).size()));
    ASSERT_TRUE(expected && actual);
    ASSERT_EQ(FreeImage_GetWidth(expected.get()), FreeImage_GetWidth(actual.get()));
    ASSERT_EQ(FreeImage_GetHeight(expected.get()), FreeImage_GetHeight(actual.get()));
    ASSERT_EQ(FreeImage_GetBPP(expected.get()), FreeImage_GetBPP(actual.get()));
    for (unsigned y = 0; y < FreeImage_GetHeight(actual.get()); ++y)
      ASSERT_EQ(0, std::memcmp(FreeImage_GetScanLine(expected.get(), y),
                               FreeImage_GetScanLine(actual.get(), y), FreeImage_GetLine(actual.get())))
          << "row " << y;
  }
}

TEST(PhonePictures, WebpKeepsItsTransparency) {
  TSandbox box;
  const TLoadedImage image = LoadImageFile(WritePhoneSample(box, "webp-lossless-alpha", "alpha.webp"));
  ASSERT_EQ(24, image.Bitmap.Width());
  // Made with alpha x / 24 of 255, rounded (half to even); cwebp -exact keeps the colour under it.
  for (auto [x, alpha] : {std::pair{0, 0u}, {6, 64u}, {12, 127u}, {23, 244u}}) {
    const TColor32 expected = SampleQuarters(kWebpSampleColours).Pixel(x, 3);
    const TColor32 actual = image.Bitmap.Pixel(x, 3);
    EXPECT_EQ(expected & 0xFFFFFF, actual & 0xFFFFFF) << x;
    EXPECT_EQ(alpha, actual >> 24) << x;
  }
}

// A 1200 x 900 picture of four quarters: reduced to the working size as any other photo, or kept.
TEST(PhonePictures, LargePicturesAreReducedToTheWorkingSize) {
  TSandbox box;
  for (const char* name : {"heic-1200x900", "avif-1200x900", "webp-1200x900"}) {
    SCOPED_TRACE(name);
    const std::string path = WritePhoneSample(box, name, "large");
    const TLoadedImage reduced = LoadImageFile(path);
    EXPECT_EQ(1200u, reduced.WidthOrig);
    EXPECT_EQ(900u, reduced.HeightOrig);
    EXPECT_DOUBLE_EQ(1024.0 / 1200, reduced.SpotScale);
    ASSERT_EQ(1024, reduced.Bitmap.Width());
    ASSERT_EQ(768, reduced.Bitmap.Height());
    // Made of red 200 or 40 (left, right), green 60 or 180 (top, bottom), blue 90; lossy.
    EXPECT_TRUE(Near(0xFFC83C5A, reduced.Bitmap.Pixel(256, 192), 12));
    EXPECT_TRUE(Near(0xFF28B45A, reduced.Bitmap.Pixel(768, 576), 12));
    const TLoadedImage stored = LoadImageFileAsStored(path);
    EXPECT_EQ(1200, stored.Bitmap.Width());
    EXPECT_EQ(900, stored.Bitmap.Height());
  }
}

// ----- orientation ----------------------------------------------------------------------------

// The HEIF container turns the picture a quarter counter-clockwise (irot 1): libheif applies it,
// and the declared size is the upright one.
TEST(PhonePictures, HeifTurnsByItsContainer) {
  TSandbox box;
  const std::string path = WritePhoneSample(box, "heic-irot-quarter-turn", "turned.heic");
  std::vector<std::pair<uint32_t, uint32_t>> declared;
  const TFd fd = OpenForReading(path);
  const TLoadedImage image = LoadImageFromFd(fd.Get(), path, true, UINT32_MAX, [&](uint32_t w, uint32_t h) {
    declared.push_back({w, h});
  });
  EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{16, 24}}), declared);
  EXPECT_EQ(16u, image.WidthOrig);
  EXPECT_EQ(24u, image.HeightOrig);
  ExpectSameBitmap(Upright(SampleQuarters(kHeifSampleColours), 8), image.Bitmap);
}

class WebpOrientationTest : public ::testing::TestWithParam<int> {};

// The EXIF chunk's orientation turns the picture upright, as for a JPEG; the block is kept.
TEST_P(WebpOrientationTest, OpensUpright) {
  std::string bytes = PhoneSampleBytes("webp-exif-orientation-6");
  // The sample's only IFD0 entry: tag 0x0112, SHORT, count 1, value 6 (little-endian).
  const std::string entry("\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00", 10);
  const size_t at = bytes.find(entry);
  ASSERT_NE(std::string::npos, at);
  bytes[at + 8] = char(GetParam());
  TSandbox box;
  const TLoadedImage image = LoadImageFile(box.Write("turned.webp", bytes));
  ExpectSameBitmap(Upright(SampleQuarters(kWebpSampleColours), GetParam()), image.Bitmap);
  EXPECT_EQ(uint32_t(image.Bitmap.Width()), image.WidthOrig);
  EXPECT_EQ(0u, image.Metadata.Exif.find(std::string("Exif\0\0II*\0", 10)));
}

INSTANTIATE_TEST_SUITE_P(Exif, WebpOrientationTest, ::testing::Range(1, 9));

// ----- refusals -------------------------------------------------------------------------------

struct TRefusalCase {
  const char* Name;
  std::string (*Bytes)();
  TImageLoadError Kind;
  uint32_t WidthOrig, HeightOrig;
};

void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.Name; }

class PhoneRefusalTest : public ::testing::TestWithParam<TRefusalCase> {};

// Refused with the loader's kinds; TooLarge from the declared size, before any pixel is decoded.
TEST_P(PhoneRefusalTest, RefusedBeforeOrWhileDecoding) {
  TSandbox box;
  const std::string path = box.Write("picture", GetParam().Bytes());
  bool pixelsAsked = false;
  const TFd fd = OpenForReading(path);
  try {
    LoadImageFromFd(fd.Get(), path, true, UINT32_MAX, [&](uint32_t, uint32_t) { pixelsAsked = true; });
    FAIL() << "opened";
  } catch (const EImageLoad& e) {
    EXPECT_EQ(GetParam().Kind, e.Kind()) << e.what();
    EXPECT_EQ(GetParam().WidthOrig, e.WidthOrig());
    EXPECT_EQ(GetParam().HeightOrig, e.HeightOrig());
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    if (e.Kind() != TImageLoadError::DecodeFailed) {
      EXPECT_FALSE(pixelsAsked);
    }
  }
}

std::string Sample(const char* name) { return PhoneSampleBytes(name); }

INSTANTIATE_TEST_SUITE_P(
    Phones, PhoneRefusalTest,
    ::testing::Values(TRefusalCase{"HeicCutInItsHeader", [] { return Sample("heic-cut-in-header"); },
                                   TImageLoadError::Truncated, 0, 0},
                      TRefusalCase{"HeicCutInItsData", [] { return Sample("heic-cut-in-data"); },
                                   TImageLoadError::Truncated, 0, 0},
                      TRefusalCase{"AvifCutShort",
                                   [] {
                                     const std::string bytes = Sample("avif-lossless");
                                     return bytes.substr(0, bytes.size() - 40);
                                   },
                                   TImageLoadError::Truncated, 0, 0},
                      TRefusalCase{"WebpCutShort", [] { return Sample("webp-cut"); },
                                   TImageLoadError::Truncated, 0, 0},
                      TRefusalCase{"HeicDeclaring20000x20000", [] { return Sample("heic-ispe-20000x20000"); },
                                   TImageLoadError::TooLarge, 20000, 20000},
                      TRefusalCase{"WebpDeclaring16384x16384", [] { return Sample("webp-16384x16384"); },
                                   TImageLoadError::TooLarge, 16384, 16384},
                      // A file-type box of a HEIF picture and nothing else.
                      TRefusalCase{"HeifWithoutPicture",
                                   [] {
                                     return std::string(
                                         "\0\0\0\x18"
                                         "ftypheic\0\0\0\0mif1heic",
                                         24);
                                   },
                                   TImageLoadError::DecodeFailed, 0, 0},
                      TRefusalCase{"HeicWithDamagedData",
                                   [] {
                                     // The coded picture's first unit (in the mdat box) said to be 2 bytes
                                     // long.
                                     std::string bytes = Sample("heic-lossless");
                                     bytes.replace(bytes.find("mdat") + 4, 4, std::string("\0\0\0\x02", 4));
                                     return bytes;
                                   },
                                   TImageLoadError::DecodeFailed, 24, 16}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PhonePictures, HeifAboveTheMemoryCeilingIsRefused) {
  TSandbox box;
  const std::string path = WritePhoneSample(box, "heic-lossless", "small.heic");
  SetImageMemoryCeiling(24 * 16 * 4 - 1);
  try {
    LoadImageFile(path);
    ADD_FAILURE() << "opened";
  } catch (const EImageLoad& e) {
    EXPECT_EQ(TImageLoadError::OutOfMemory, e.Kind());
  }
  SetImageMemoryCeiling(std::nullopt);
}

// ----- recognised as pictures -------------------------------------------------------------------

TEST(PhonePictures, RecognisedByContentWhateverTheName) {
  TSandbox box;
  for (const char* name : {"heic-lossless", "avif-lossless", "webp-lossless"}) {
    SCOPED_TRACE(name);
    const std::string path = WritePhoneSample(box, name, name);  // no extension
    EXPECT_GE(DetectImageFormat(path), 0);
    EXPECT_EQ(path, PictureParameter({path}).value_or(""));
    EXPECT_EQ(24, LoadImageFile(path).Bitmap.Width());
  }
  EXPECT_TRUE(IsHeifContent(PhoneSampleBytes("avif-lossless")));
  EXPECT_FALSE(IsHeifContent(PhoneSampleBytes("webp-lossless")));
  // An MP4 video is an ISO file too, but no picture.
  EXPECT_FALSE(
      IsHeifContent(std::string("\0\0\0\x18"
                                "ftypmp42\0\0\0\0isommp42",
                                24)));
}

}  // namespace
