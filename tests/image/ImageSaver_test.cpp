/*
 * Saves generated pictures into a sandbox folder and checks the resulting files against
 * expectations that come from outside the saver: literal bytes, FreeImage's own output or a
 * reference path. A typical test builds a base picture and a retouched layer, puts them into a
 * request with the opened size and the metadata, saves, and reads the file back either raw or
 * through FreeImage. The metadata fixture goes one step further back: it writes a camera portrait
 * and opens it with the loader, so its tests cover the way from an opened file to a saved one.
 * Noise comes from fixed seeds, so the pictures repeat from run to run.
 */
#include "image/ImageSaver.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "image/FreeImageBitmap.h"
#include "image/FreeImagePictures.h"
#include "image/ImageLoader.h"
#include "image/TiffTextTags.h"
#include "platform/core/Files.h"
#include "support/ExifJpeg.h"
#include "support/ImageSaveReference.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"

namespace {

// Reads the raw content, so tests can compare files byte for byte. A file that can't be opened
// gives an empty string, not an error.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// w x h pixels of random colour, opaque unless alpha says otherwise.
TBitmap32 Noise(int w, int h, uint32_t seed, int alpha = 255) {
  // The generator is seeded per call, so the same size and seed give the same picture again. The
  // mask clears the random top byte to make room for the alpha.
  std::mt19937 rng(seed);
  TBitmap32 b;
  b.SetSize(w, h);
  for (int i = 0; i < w * h; ++i) b.Bits()[i] = (rng() & 0x00FFFFFFu) | TColor32(alpha) << 24;
  return b;
}

// The view's picture and the drawing layer as the window keeps them after opening.
struct TPictures {
  TBitmap32 Base, Layer;
  TPictures(int w, int h, uint32_t seed = 1) {
    Base = Noise(w, h, seed);
    Base.DrawMode = TDrawMode::dmBlend;
    Base.CombineMode = TCombineMode::cmMerge;
    Layer.Assign(Base);
    // The retouched part: a square in another colour.
    Layer.FillRectS(w / 4, h / 4, w / 2, h / 2, Color32(200, 40, 90));
  }
};

// w and h are the opened size, which the saved file is expected to have. They may differ from the
// size of p's bitmaps: 1024 x 683 bitmaps with 3000 x 2000 here ask for an enlarged file.
TSaveRequest Request(const TPictures& p, uint32_t w, uint32_t h, const TImageMetadata& m) {
  return TSaveRequest{p.Base, p.Layer, w, h, m};
}

const TImageMetadata kNoMetadata;

// The format is found from the file's content, not its name, so a JPEG called "a.tiff" loads as a
// JPEG. An unreadable file gives an empty result, which callers have to test before they use it.
TFreeImageBitmap LoadBack(const std::string& path, int flags = 0) {
  return TFreeImageBitmap(FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), flags));
}

// Pixel (x, y) (top row 0) of a 24-bit FreeImage bitmap as an opaque TColor32.
TColor32 PixelOf(FIBITMAP* dib, int x, int y) {
  const BYTE* p = FreeImage_GetScanLine(dib, int(FreeImage_GetHeight(dib)) - 1 - y) + 3 * x;
  return Color32(p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE]);
}

}  // namespace

// ----- format by extension ---------------------------------------------------------------------

TEST(SaveFormatFor, ExtensionTable) {
  // Upper and lower case count the same, and whatever the table doesn't know becomes a JPEG of
  // superb quality. A dot in a folder's name is no extension, so "dir.png/name" falls under that
  // rule too.
  const struct {
    const char* Name;
    int Format, Flags;
  } cases[] = {
      {"a.bmp", FIF_BMP, 0},
      {"a.BMP", FIF_BMP, 0},
      {"a.jpeg", FIF_JPEG, JPEG_QUALITYSUPERB},
      {"a.Jpg", FIF_JPEG, JPEG_QUALITYSUPERB},
      {"a.pbm", FIF_PBM, 0},
      {"a.pgm", FIF_PGM, 0},
      {"a.png", FIF_PNG, 0},
      {"a.ppm", FIF_PPM, 0},
      {"a.tga", FIF_TARGA, 0},
      {"a.tif", FIF_TIFF, 0},
      {"a.tiff", FIF_JPEG, JPEG_QUALITYSUPERB},  // four letters: not in the table
      {"a.gif", FIF_JPEG, JPEG_QUALITYSUPERB},
      {"noextension", FIF_JPEG, JPEG_QUALITYSUPERB},
      {"dir.png/name", FIF_JPEG, JPEG_QUALITYSUPERB},
  };
  for (const auto& c : cases) {
    const TSaveFormat f = SaveFormatFor(c.Name);
    EXPECT_EQ(c.Format, f.Format) << c.Name;
    EXPECT_EQ(c.Flags, f.Flags) << c.Name;
  }
}

// ----- the box rescale -------------------------------------------------------------------------

TEST(RescaleBox, SameBytesAsFreeImage) {
  // The pairs cover ordinary enlargements, uneven factors on the two axes, a single source pixel,
  // an unchanged size, and a case that halves the width while it doubles the height.
  std::vector<std::array<unsigned, 4>> sizes = {{1024, 683, 3000, 2000},
                                                {1024, 682, 2048, 1365},
                                                {597, 768, 700, 900},
                                                {1, 1, 13, 3},
                                                {7, 5, 7, 9},
                                                {3, 3, 3, 3},
                                                {2, 2, 3, 3},
                                                {10, 10, 5, 20}};  // the last shrinks
  std::mt19937 rng(7);                                             // 32-bit results
  // Random pairs add odd ratios. The target is at least as large as the source on both axes, by up
  // to 199 pixels, so these are enlargements or unchanged sizes.
  for (int i = 0; i < 60; ++i) {
    const unsigned w = 1 + unsigned(rng() % 40), h = 1 + unsigned(rng() % 40);
    sizes.push_back({w, h, w + unsigned(rng() % 200), h + unsigned(rng() % 200)});
  }
  for (const auto& [sw, sh, dw, dh] : sizes) {
    SCOPED_TRACE(std::to_string(sw) + "x" + std::to_string(sh) + " to " + std::to_string(dw) + "x" +
                 std::to_string(dh));
    // The seed is made from the source size, so a failing pair named by the trace can be run again
    // with the same pixels.
    TFreeImageBitmap src32 = Bitmap32ToFreeImage(Noise(int(sw), int(sh), sw * 1000 + sh));
    TFreeImageBitmap src(FreeImage_ConvertTo24Bits(src32.get()));
    TFreeImageBitmap expected(FreeImage_Rescale(src.get(), int(dw), int(dh), FILTER_BOX));
    TFreeImageBitmap actual = RescaleBox(src.get(), dw, dh);
    ASSERT_TRUE(expected && actual);
    ASSERT_EQ(dw, FreeImage_GetWidth(actual.get()));
    ASSERT_EQ(dh, FreeImage_GetHeight(actual.get()));
    ASSERT_EQ(24u, FreeImage_GetBPP(actual.get()));
    // Rows are compared one by one over dw * 3 bytes because FreeImage pads scan lines to a
    // multiple of 4. At 13 pixels a row has 39 bytes of colour and one of padding, whose value
    // doesn't matter.
    for (unsigned y = 0; y < dh; ++y)
      ASSERT_EQ(0, std::memcmp(FreeImage_GetScanLine(expected.get(), int(y)),
                               FreeImage_GetScanLine(actual.get(), int(y)), dw * 3))
          << "first differing row " << y;
  }
}

// ----- Bitmap32ToFreeImage ---------------------------------------------------------------------

TEST(Bitmap32ToFreeImage, RightWayUpWithAllFourBytes) {
  // The two pixels set lie in opposite corners and have four different bytes each, so a flipped
  // picture, swapped channels or a lost alpha would all show.
  TBitmap32 b;
  b.SetSize(2, 2);
  b.SetPixel(0, 0, Color32(1, 2, 3, 4));
  b.SetPixel(1, 1, Color32(5, 6, 7, 0));
  TFreeImageBitmap dib = Bitmap32ToFreeImage(b);
  ASSERT_TRUE(dib);
  EXPECT_EQ(32u, FreeImage_GetBPP(dib.get()));
  const TColor32* top = reinterpret_cast<const TColor32*>(FreeImage_GetScanLine(dib.get(), 1));
  const TColor32* bottom = reinterpret_cast<const TColor32*>(FreeImage_GetScanLine(dib.get(), 0));
  EXPECT_EQ(Color32(1, 2, 3, 4), top[0]);
  EXPECT_EQ(Color32(5, 6, 7, 0), bottom[1]);
  EXPECT_FALSE(Bitmap32ToFreeImage(TBitmap32()));
}

// ----- saving ----------------------------------------------------------------------------------

TEST(SaveImageFile, ReducedPictureIsWrittenAtTheOpenedSize) {
  TSandbox box;
  TPictures p(1024, 683);
  ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File("out.jpg"), Request(p, 3000, 2000, kNoMetadata)));
  // Only the dimensions are of interest, so the load skips decoding the 3000 x 2000 pixels.
  TFreeImageBitmap back = LoadBack(box.File("out.jpg"), FIF_LOAD_NOPIXELS);
  EXPECT_EQ(3000u, FreeImage_GetWidth(back.get()));
  EXPECT_EQ(2000u, FreeImage_GetHeight(back.get()));
}

TEST(SaveImageFile, PictureKeptAtItsSizeIsWrittenAsShown) {
  TSandbox box;
  TPictures p(800, 600);
  ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File("out.png"), Request(p, 800, 600, kNoMetadata)));
  TFreeImageBitmap back = LoadBack(box.File("out.png"));
  ASSERT_EQ(800u, FreeImage_GetWidth(back.get()));
  ASSERT_EQ(600u, FreeImage_GetHeight(back.get()));
  EXPECT_EQ(24u, FreeImage_GetBPP(back.get()));
  // Besides two corners of the picture and a point inside the square, this looks at both sides of
  // the square's corner: for 800 x 600 it starts at (200, 150), so (199, 149) is still noise. A
  // shift by one pixel would show there.
  for (const auto& [x, y] : {std::pair{0, 0}, {300, 200}, {799, 599}, {199, 149}, {200, 150}})
    EXPECT_EQ(p.Layer.Pixel(x, y), PixelOf(back.get(), x, y)) << x << "," << y;
}

// A JPEG is written at the quality and chroma sampling asked for: quality 100 quantises by 1, a
// lower one by more; the sampling asked for wins over the photograph's.
TEST(SaveImageFile, JpegTakesTheQualityAndSamplingAskedFor) {
  TSandbox box;
  TPictures p(200, 150);
  TImageMetadata photo;
  // The photograph's own sampling differs from those asked for in the second and third case, so
  // the table can tell which of the two won.
  photo.ChromaSampling = {2, 2};
  // The first value of the first quantisation table (the DQT marker's 6th byte on).
  const auto firstQuantiser = [](const std::string& jpeg) {
    // After the two marker bytes come two bytes of length and one that names the table, so the
    // first value is at offset 5. Without a table the result is -1, which doesn't count as exact.
    const size_t dqt = jpeg.find("\xFF\xDB");
    return dqt == std::string::npos ? -1 : int(uint8_t(jpeg[dqt + 5]));
  };
  // Default options mean quality 100 with the photograph's 2 x 2 sampling. Quality 80 with 1 x 1
  // must give a first value other than 1, and the last case combines full quality with a sampling
  // unlike the photograph's.
  const struct {
    TJpegSaveOptions Options;
    bool Exact;  // quantised by 1
    TChromaSampling Sampling;
  } cases[] = {{{}, true, {2, 2}},
               {{80, TChromaSampling{1, 1}}, false, {1, 1}},
               {{100, TChromaSampling{2, 1}}, true, {2, 1}}};
  for (const auto& c : cases) {
    TSaveRequest request = Request(p, 200, 150, photo);
    request.Jpeg = c.Options;
    ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File("out.jpg"), request));
    const std::string bytes = ReadWholeFile(box.File("out.jpg"));
    EXPECT_EQ(c.Exact, firstQuantiser(bytes) == 1) << c.Options.Quality;
    EXPECT_EQ(c.Sampling, JpegChromaSampling(bytes)) << c.Options.Quality;
  }
}

// A PNG keeps the photograph's EXIF block (made to suit the saved picture) in an eXIf chunk right
// after its header chunk, with a sound CRC; without a block it gets none.
TEST(SaveImageFile, PngKeepsTheExifBlock) {
  TSandbox box;
  TPictures p(60, 40);
  TImageMetadata photo;
  photo.Exif = CameraExif({6, "Kosmara Test Camera", 120, 80, false, "", false, false});
  ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File("out.png"), Request(p, 120, 80, photo)));
  const std::string png = ReadWholeFile(box.File("out.png"));
  // The first 6 bytes are the "Exif\0\0" prefix that JPEG uses. A PNG chunk holds the bare TIFF
  // structure, so they are cut off before comparing.
  const std::string tiff = ExifForSavedPicture(photo.Exif, 120, 80).substr(6);
  // The signature (8 bytes) and the header chunk (4 + 4 + 13 + 4) make 33, and a chunk adds 12
  // bytes to its data for length, type and CRC. The check comes first so that the reads below stay
  // inside the string.
  ASSERT_GT(png.size(), 33 + 12 + tiff.size());
  const auto bigEndian = [&](size_t at) {
    return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
           uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
  };
  // The chunk starts at 33 with its length, followed by the type at 37, the data at 41 and the CRC
  // straight after the data.
  EXPECT_EQ(tiff.size(), bigEndian(33));
  EXPECT_EQ("eXIf", png.substr(37, 4));
  EXPECT_EQ(tiff, png.substr(41, tiff.size()));
  // A PNG chunk's CRC covers the type and the data but not the length, so the range starts at 37.
  const std::string typeAndData = png.substr(37, 4 + tiff.size());
  EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), uInt(typeAndData.size())),
            bigEndian(41 + tiff.size()));
  TFreeImageBitmap back = LoadBack(box.File("out.png"));
  ASSERT_TRUE(back);  // the chunk leaves the picture readable
  EXPECT_EQ(120u, FreeImage_GetWidth(back.get()));

  // The same picture without metadata must not get an empty chunk.
  ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File("plain.png"), Request(p, 120, 80, kNoMetadata)));
  EXPECT_EQ(std::string::npos, ReadWholeFile(box.File("plain.png")).find("eXIf"));
}

// A TIFF keeps the camera's and the author's words of the photograph's EXIF block in its first
// directory, where any TIFF reader finds them; the picture stays readable.
TEST(SaveImageFile, TiffKeepsTheCameraAndTheAuthor) {
  // "Exif\0\0", a big-endian TIFF structure whose first directory holds Make (ASCII, inline),
  // Model, DateTime, Artist and Copyright (ASCII, after the directory), and an orientation.
  const std::vector<TTiffText> words{{0x010F, "Cam"},
                                     {0x0110, "EOS Kosmara"},
                                     {0x0132, "2026:12:18 09:00:00"},
                                     {0x013B, "Maren Lindqvist"},
                                     {0x8298, "(c) Studio Nord"}};
  // The length is given because the header contains zero bytes, at which a plain literal would
  // end. It holds the byte order, the number 42 and the offset 8 of the first directory.
  std::string tiff("MM\0\x2A\0\0\0\x08", 8);
  const auto u16 = [](std::string& out, uint32_t v) { out += char(v >> 8), out += char(v); };
  const auto u32 = [&](std::string& out, uint32_t v) { u16(out, v >> 16), u16(out, v & 0xFFFF); };
  // Six entries: the five words and the orientation added after the loop. The 6 in the offset
  // below has to match.
  u16(tiff, 6);
  std::string values;
  // Longer values start behind the header (8), the entry count (2), six entries of 12 bytes and
  // the link to the next directory (4), which is offset 86 counted from the TIFF header.
  const size_t valuesAt = 8 + 2 + 6 * 12 + 4;
  for (const TTiffText& w : words) {
    // Type 2 is ASCII, whose count includes the closing zero byte.
    u16(tiff, w.Tag), u16(tiff, 2), u32(tiff, uint32_t(w.Value.size() + 1));
    // A value of up to 4 bytes stands in the entry itself, a longer one is replaced by its offset.
    // "Cam" with its zero takes exactly 4 and stays inline; "EOS Kosmara" takes 12 and goes to
    // offset 86, so the date after it starts at 98.
    if (w.Value.size() + 1 <= 4) {
      std::string v = w.Value;
      v.resize(4, '\0');
      tiff += v;
    } else {
      u32(tiff, uint32_t(valuesAt + values.size()));
      values += w.Value + '\0';
    }
  }
  u16(tiff, 0x0112), u16(tiff, 3), u32(tiff, 1), u16(tiff, 6), u16(tiff, 0);  // orientation, not a text
  // A link of zero says that no further directory follows.
  u32(tiff, 0);
  TImageMetadata photo;
  photo.Exif = std::string("Exif\0\0", 6) + tiff + values;
  // Checks the hand-made block before it is used for saving. The orientation is in the directory
  // too but must not be reported as a word.
  EXPECT_EQ(words, ExifTextTags(photo.Exif));

  TSandbox box;
  TPictures p(60, 40);
  ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File("out.tif"), Request(p, 60, 40, photo)));
  const std::string saved = ReadWholeFile(box.File("out.tif"));
  // A TIFF file has the same structure as the block behind its prefix, with offsets counted from
  // the start of the file. With the prefix put in front, the same reader can therefore list the
  // words of the saved file.
  EXPECT_EQ(words, ExifTextTags(std::string("Exif\0\0", 6) + saved));
  TFreeImageBitmap back = LoadBack(box.File("out.tif"));
  ASSERT_TRUE(back);
  EXPECT_EQ(60u, FreeImage_GetWidth(back.get()));
  // Asks FreeImage as well, so the result doesn't rest on the program's own tag reader alone.
  FITAG* artist = nullptr;
  ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, back.get(), "Artist", &artist));
  EXPECT_STREQ("Maren Lindqvist", static_cast<const char*>(FreeImage_GetTagValue(artist)));
  for (const auto& [x, y] : {std::pair{0, 0}, {30, 20}, {59, 39}})
    EXPECT_EQ(p.Layer.Pixel(x, y), PixelOf(back.get(), x, y)) << x << "," << y;
  // A tag the file holds already keeps its value; a block without words changes nothing.
  EXPECT_EQ(saved, WithTiffTextTags(saved, {{0x013B, "Someone Else"}}));
  // Data that doesn't start as a TIFF must also come back untouched, as the line after this one
  // checks.
  EXPECT_EQ(saved, WithTiffTextTags(saved, {}));
  EXPECT_EQ("not a tiff", WithTiffTextTags("not a tiff", words));
}

TEST(SaveImageFile, FormatFollowsTheName) {
  TSandbox box;
  TPictures p(16, 8);
  const struct {
    std::string Name;
    FREE_IMAGE_FORMAT Content;
  } cases[] = {{"a.png", FIF_PNG},
               {"a.tiff", FIF_JPEG},
               {"a.bmp", FIF_BMP},
               {"a.tif", FIF_TIFF},
               {"a.JPG", FIF_JPEG},
               {"a", FIF_JPEG},
               {std::string(246, 'n') + ".png", FIF_PNG}};  // a name of 250 bytes
  for (const auto& c : cases) {
    ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File(c.Name), Request(p, 16, 8, kNoMetadata))) << c.Name;
    EXPECT_EQ(c.Content, FreeImage_GetFileType(box.File(c.Name).c_str(), 0)) << c.Name;
    // After a successful save no file whose name starts with a dot may be left in the folder. The
    // longest name matters here too, since a helper name built from it could grow too long.
    EXPECT_EQ(FindFiles(box.Path(), ".*").size(), 0u) << c.Name;
  }
}

TEST(SaveImageFile, PortableFormatsWriteTheKindTheirNameSays) {
  TSandbox box;
  // Top row: black, white, two colours whose grey is 143 and 118; bottom row greys about 128.
  TPictures p(4, 2);
  // The bottom row lies closely around the black and white threshold: 127 must turn black, 128 to
  // 130 white.
  const TColor32 pixels[2][4] = {
      {Color32(0, 0, 0), Color32(255, 255, 255), Color32(100, 150, 200), Color32(200, 100, 50)},
      {Color32(127, 127, 127), Color32(128, 128, 128), Color32(129, 129, 129), Color32(130, 130, 130)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) p.Layer.SetPixel(x, y, pixels[y][x]);
  // The expected PPM body: red, green and blue of each pixel, top row first, without padding.
  std::string rgb;
  for (const auto& row : pixels)
    for (TColor32 c : row) rgb += {char(RedComponent(c)), char(GreenComponent(c)), char(BlueComponent(c))};
  // The PBM bytes follow from the greys. The top row 0, 255, 143, 118 gives the bits 1001, padded
  // to 0x90; the bottom row 127 to 130 gives 1000, padded to 0x80. Lengths are spelled out for the
  // bodies that contain zero bytes, which would otherwise cut the string short.
  const struct {
    const char* Name;
    std::string Content;
  } cases[] = {
      {"a.ppm", "P6\n4 2\n255\n" + rgb},
      // Grey 0.2126 R + 0.7152 G + 0.0722 B, rounded.
      {"a.pgm", std::string("P5\n4 2\n255\n\x00\xFF\x8F\x76\x7F\x80\x81\x82", 19)},
      // Black (bit 1) below grey 128, each row padded to whole bytes.
      {"a.pbm", std::string("P4\n4 2\n\x90\x80", 9)},
      {"upper.PGM", std::string("P5\n4 2\n255\n\x00\xFF\x8F\x76\x7F\x80\x81\x82", 19)},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File(c.Name), Request(p, 4, 2, kNoMetadata))) << c.Name;
    EXPECT_EQ(c.Content, Bytes(box.File(c.Name))) << c.Name;
  }
  // Opened again as what they hold.
  EXPECT_EQ(Color32(118, 118, 118), LoadImageFile(box.File("a.pgm")).Bitmap.Pixel(3, 0));
  // Grey 118 is below the threshold of 128 and reads back black, while its neighbour with 143
  // reads back white.
  EXPECT_EQ(Color32(0, 0, 0), LoadImageFile(box.File("a.pbm")).Bitmap.Pixel(3, 0));
  EXPECT_EQ(Color32(255, 255, 255), LoadImageFile(box.File("a.pbm")).Bitmap.Pixel(2, 0));
  // At the opened size: the picture is enlarged first, then made grey or bilevel.
  ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File("big.pbm"), Request(p, 8, 4, kNoMetadata)));
  // Doubling the size repeats each pixel twice on both axes: the bits 1001 become 11000011 (0xC3)
  // on two rows, and 1000 becomes 11000000 (0xC0) on the next two.
  EXPECT_EQ(std::string("P4\n8 4\n\xC3\xC3\xC0\xC0", 11), Bytes(box.File("big.pbm")));
}

TEST(SaveImageFile, ComparisonOpacityOneGivesNearlyTheUneditedPicture) {
  TSandbox box;
  TPictures p(64, 48);
  p.Layer.MasterAlpha = 1;  // the slider on "Original"
  ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File("out.png"), Request(p, 64, 48, kNoMetadata)));
  TFreeImageBitmap back = LoadBack(box.File("out.png"));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // The file has no alpha, so the expected colour is made opaque before it is compared.
      const TColor32 expected = MergePixel(p.Layer.Pixel(x, y), p.Base.Pixel(x, y), 1) | 0xFF000000u;
      ASSERT_EQ(expected, PixelOf(back.get(), x, y)) << x << "," << y;
      // Checks the expected value itself: with opacity 1 of 255 the layer may move each colour
      // channel by at most one step from the base.
      for (int shift : {0, 8, 16})
        ASSERT_LE(std::abs(int((expected >> shift) & 0xFF) - int((p.Base.Pixel(x, y) >> shift) & 0xFF)), 1);
    }
}

TEST(SaveImageFile, TransparencyIsDroppedAndTheColourUnderItKept) {
  TSandbox box;
  // One pixel per alpha: the colours stored under every alpha are written as they are.
  const TColor32 stored[] = {Color32(10, 200, 30, 0), Color32(40, 50, 60, 1), Color32(10, 200, 30, 128),
                             Color32(70, 80, 90, 255)};
  TPictures p(4, 1);
  for (int x = 0; x < 4; ++x) p.Base.SetPixel(x, 0, stored[x]);
  p.Layer.Assign(p.Base);
  // Base and layer hold the same pixels here, so whatever the opacity, mixing them has to give the
  // stored colour back. A mix that weighted colours by their alpha would darken or lose the first
  // two.
  for (uint8_t opacity : {255, 100, 1}) {
    p.Layer.MasterAlpha = opacity;
    ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File("out.png"), Request(p, 4, 1, kNoMetadata)));
    TFreeImageBitmap back = LoadBack(box.File("out.png"));
    EXPECT_EQ(24u, FreeImage_GetBPP(back.get()));
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(stored[x] | 0xFF000000u, PixelOf(back.get(), x, 0)) << "alpha " << (stored[x] >> 24);
  }
  // Where both pictures are fully transparent, the layer's colour shows through the base's as
  // far as the comparison opacity lets it, as on an opaque pixel.
  p.Layer.SetPixel(0, 0, Color32(200, 40, 90, 0));
  // At 255 the layer's colour replaces the base's, at 128 the two are mixed. The expected value is
  // worked out from the opaque versions of both colours, so the stored alpha of 0 must have no
  // influence.
  for (uint8_t opacity : {255, 128}) {
    p.Layer.MasterAlpha = opacity;
    ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File("out.png"), Request(p, 4, 1, kNoMetadata)));
    TFreeImageBitmap back = LoadBack(box.File("out.png"));
    EXPECT_EQ(MergePixel(Color32(200, 40, 90), Color32(10, 200, 30), opacity), PixelOf(back.get(), 0, 0))
        << int(opacity);
  }
}

// Files with an alpha channel, opened and saved in their own format: every pixel keeps its colour.
TEST(SaveImageFile, OpenedTransparentFilesKeepTheirColours) {
  TSandbox box;
  // Two fully transparent pixels with different colours are included, so blanking them to one
  // common colour can't pass unnoticed.
  const TColor32 stored[] = {Color32(10, 200, 30, 0), Color32(250, 5, 128, 0), Color32(40, 50, 60, 128),
                             Color32(70, 80, 90, 255)};
  TBitmap32 b;
  b.SetSize(4, 1);
  for (int x = 0; x < 4; ++x) b.SetPixel(x, 0, stored[x]);
  TFreeImageBitmap dib = Bitmap32ToFreeImage(b);
  for (const auto& [name, fif] :
       {std::pair{"a.png", FIF_PNG}, {"a.tga", FIF_TARGA}, {"a.tif", FIF_TIFF}, {"a.bmp", FIF_BMP}}) {
    ASSERT_TRUE(FreeImage_Save(fif, dib.get(), box.File(name).c_str(), 0)) << name;
    TLoadedImage image = LoadImageFile(box.File(name));
    ASSERT_EQ(stored[0], image.Bitmap.Pixel(0, 0)) << name;  // opened as stored
    // The 1 x 1 pictures are only a start: both bitmaps take over the opened file's pixels and
    // size, and the request below asks for that size of 4 x 1.
    TPictures p(1, 1);
    p.Base.Assign(image.Bitmap);
    p.Base.DrawMode = TDrawMode::dmBlend;
    p.Base.CombineMode = TCombineMode::cmMerge;
    p.Layer.Assign(p.Base);
    // Saves over the file that was just opened, as a user would who keeps the name.
    ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File(name), Request(p, 4, 1, kNoMetadata))) << name;
    TFreeImageBitmap back = LoadBack(box.File(name));
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(stored[x] | 0xFF000000u, PixelOf(back.get(), x, 0)) << name << " " << x;
  }
}

// Compares complete files with those of the reference path, so any difference in composing,
// rescaling or encoder settings shows, even one that no eye would see.
TEST(SaveImageFile, SameBytesAsThePlainFreeImagePath) {
  TSandbox box;
  const struct {
    const char* Name;
    int W, H;               // working size
    uint32_t OrigW, OrigH;  // opened size
  } cases[] = {
      {"reduced.jpg", 1024, 683, 3000, 2000}, {"kept.jpg", 800, 600, 800, 600}, {"odd.jpg", 7, 5, 13, 11},
      {"shrunk.jpg", 64, 48, 40, 30},  // not a case the program meets: FreeImage rescales
      {"reduced.png", 102, 68, 300, 200},     {"kept.tif", 80, 60, 80, 60},
  };
  for (const auto& c : cases) {
    TPictures p(c.W, c.H, 5);
    // An opacity between the extremes makes both paths really mix layer and base.
    p.Layer.MasterAlpha = 180;
    ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File(c.Name), Request(p, c.OrigW, c.OrigH, kNoMetadata)));
    const std::string plain = box.File(std::string("plain-") + c.Name);
    ASSERT_TRUE(SaveImageFileReference(plain, Request(p, c.OrigW, c.OrigH, kNoMetadata)));
    // The comparison is made inside EXPECT_TRUE so that a failure prints the name and not the
    // content of two binary files.
    EXPECT_TRUE(Bytes(box.File(c.Name)) == Bytes(plain)) << c.Name;
  }
}

TEST(SaveImageFile, NothingToSave) {
  TSandbox box;
  TBitmap32 empty;
  // Empty pictures are no error: the result says so, and no empty file is created.
  EXPECT_EQ(TSaveResult::NothingToSave,
            SaveImageFile(box.File("out.jpg"), TSaveRequest{empty, empty, 0, 0, kNoMetadata}));
  EXPECT_FALSE(FileExists(box.File("out.jpg")));
}

TEST(SaveImageFile, FailuresNameTheFileAndKeepWhatWasThere) {
  TSandbox box;
  TPictures p(256, 256);
  // Written before any fault is set up; its content must survive the failing save in the last
  // case.
  const std::string existing = box.Write("kept.png", "the old picture");
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {box.File("no such folder/out.jpg"), [] {}},
      {box.Path(), [] {}},  // a folder
      {existing,
       [] {  // the disk fills up while writing
         ::signal(SIGXFSZ, SIG_IGN);
         // Writes beyond 2000 bytes now fail. With the signal ignored they return an error, where
         // the default action would end the whole test program. Noise of 256 x 256 pixels hardly
         // compresses, so the PNG is sure to pass this limit. The hard limit is given as unlimited
         // so that the soft one can be raised again.
         const rlimit small{2000, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &small);
       }},
  };
  // The limit belongs to the whole process, so it is read here and put back after each case;
  // otherwise later writes of this test program would fail as well.
  rlimit saved;
  ::getrlimit(RLIMIT_FSIZE, &saved);
  for (const auto& [name, fault] : cases) {
    fault();
    // A failed save has to throw, and the message must contain the full path in quotes, so that
    // the user learns which file it was.
    try {
      SaveImageFile(name, Request(p, 256, 256, kNoMetadata));
      ADD_FAILURE() << "saved " << name;
    } catch (const EFileError& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + name + "\""), std::string::npos) << e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
  }
  EXPECT_EQ("the old picture", box.Read("kept.png"));
  EXPECT_EQ(1u, FindFiles(box.Path(), "*").size());  // nothing left half-written
}

// ----- metadata --------------------------------------------------------------------------------

// What FreeImage reads of the EXIF block of a JPEG file.
struct TExifFacts {
  // Zeros and an empty name mean that the tag wasn't found. Orientation 0 is no valid value, so it
  // can't be mistaken for the upright 1.
  int Orientation = 0;
  std::string Make;
  uint32_t PixelX = 0, PixelY = 0;
  bool Thumbnail = false;
};

// Gives 0 for a missing tag. EXIF allows SHORT as well as LONG for the pixel dimensions, so the
// stored type decides how many bytes are read. Whatever isn't a LONG is read as 16 bits, so this
// is meant for tags of these two types.
uint32_t TagNumber(FREE_IMAGE_MDMODEL model, FIBITMAP* dib, const char* key) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(model, dib, key, &tag) || !tag) return 0;
  const void* v = FreeImage_GetTagValue(tag);
  return FreeImage_GetTagType(tag) == FIDT_LONG ? *static_cast<const DWORD*>(v)
                                                : *static_cast<const WORD*>(v);
}

TExifFacts ExifOf(const std::string& jpegPath) {
  TFreeImageBitmap dib = LoadBack(jpegPath);
  TExifFacts facts;
  // A file that can't be loaded gives the defaults, so a test that expects real values fails
  // without a crash.
  if (!dib) return facts;
  facts.Orientation = int(TagNumber(FIMD_EXIF_MAIN, dib.get(), "Orientation"));
  FITAG* tag = nullptr;
  if (FreeImage_GetMetadata(FIMD_EXIF_MAIN, dib.get(), "Make", &tag) && tag)
    facts.Make = static_cast<const char*>(FreeImage_GetTagValue(tag));
  facts.PixelX = TagNumber(FIMD_EXIF_EXIF, dib.get(), "PixelXDimension");
  facts.PixelY = TagNumber(FIMD_EXIF_EXIF, dib.get(), "PixelYDimension");
  // The thumbnail belongs to the bitmap and goes with it, so only its presence is kept.
  facts.Thumbnail = FreeImage_GetThumbnail(dib.get()) != nullptr;
  return facts;
}

// A small JPEG for a thumbnail; its last bytes (the end of its picture data) are its own.
std::string ThumbnailJpeg(const TSandbox& box) {
  // Leaves "thumbnail.jpg" behind in the sandbox. The noise is converted because the JPEG encoder
  // wants 24-bit colour. The check is an EXPECT since ASSERT can't be used in a function that
  // returns a value.
  TFreeImageBitmap dib32 = Bitmap32ToFreeImage(Noise(16, 8, 11));
  TFreeImageBitmap rgb(FreeImage_ConvertTo24Bits(dib32.get()));
  EXPECT_TRUE(FreeImage_Save(FIF_JPEG, rgb.get(), box.File("thumbnail.jpg").c_str(), 75));
  return Bytes(box.File("thumbnail.jpg"));
}

TEST(ExifForSavedPicture, UprightWithoutThumbnailAtTheSavedSize) {
  TSandbox box;
  const std::string thumbnail = ThumbnailJpeg(box);
  // Both byte orders and both widths of the dimension tags are tried, so the rewriting has to
  // follow the layout it finds and can't assume one.
  for (bool big : {false, true})
    for (bool longDimensions : {false, true}) {
      SCOPED_TRACE(std::string(big ? "MM" : "II") + (longDimensions ? " LONG" : " SHORT"));
      TCameraExif camera{6, "Kosmara Test Camera", 4000, 3000, longDimensions, thumbnail, false, big};
      // The block expected after saving: the same camera with orientation 1, the new size and no
      // thumbnail, built by the same helper so that whole blocks can be compared.
      TCameraExif saved{1, "Kosmara Test Camera", 1500, 2000, longDimensions, "", false, big};
      // Laid out as cameras do, with the thumbnail last: the block ends where the thumbnail began.
      EXPECT_EQ(CameraExif(saved), ExifForSavedPicture(CameraExif(camera), 1500, 2000));
      // A size beyond 16 bits takes a LONG.
      saved.PixelX = 70000;
      saved.PixelY = 66000;
      saved.LongDimensions = true;
      EXPECT_EQ(CameraExif(saved), ExifForSavedPicture(CameraExif(camera), 70000, 66000));
    }
  // With the thumbnail before the rest, it is unlinked and blanked in place.
  const TCameraExif first{8, "Kosmara Test Camera", 40, 30, false, thumbnail, true, false};
  const std::string block = ExifForSavedPicture(CameraExif(first), 30, 40);
  // The size stays the same because taking bytes out of the middle would shift the data behind
  // them, and the offsets that point there would become wrong.
  EXPECT_EQ(CameraExif(first).size(), block.size());
  // Looks for 32 bytes from the end of the thumbnail, leaving out the final 2, which are the end
  // marker common to all JPEG files. What remains is picture data that belongs to this thumbnail.
  EXPECT_EQ(std::string::npos, block.find(thumbnail.substr(thumbnail.size() - 34, 32)));
  // A JPEG without EXIF carries the rewritten block, so that FreeImage can confirm it is still
  // readable and that the link to the thumbnail is gone.
  TFreeImageBitmap dib32 = Bitmap32ToFreeImage(Noise(8, 8, 2));
  TFreeImageBitmap rgb(FreeImage_ConvertTo24Bits(dib32.get()));
  ASSERT_TRUE(FreeImage_Save(FIF_JPEG, rgb.get(), box.File("plain.jpg").c_str(), 75));
  const TExifFacts facts = ExifOf(box.Write("first.jpg", WithExif(Bytes(box.File("plain.jpg")), block)));
  EXPECT_EQ(1, facts.Orientation);
  EXPECT_EQ("Kosmara Test Camera", facts.Make);
  EXPECT_EQ(30u, facts.PixelX);
  EXPECT_EQ(40u, facts.PixelY);
  EXPECT_FALSE(facts.Thumbnail);
}

TEST(ExifForSavedPicture, BlocksItCannotReadSafelyStayAsTheyAre) {
  // "Exif\0\0", then a TIFF header and an IFD with entries (tag, type, count, value).
  const auto exif = [](bool big, std::vector<std::array<uint32_t, 4>> entries, uint32_t next = 0) {
    std::string s("Exif\0\0", 6);
    const auto put = [&](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) s += char(big ? v >> (8 * (n - 1 - i)) : v >> (8 * i));
    };
    s += big ? "MM" : "II";
    put(42, 2);
    put(8, 4);
    put(uint32_t(entries.size()), 2);
    for (const auto& e : entries) {
      put(e[0], 2);
      put(e[1], 2);
      put(e[2], 4);
      put(e[3], 2);
      put(0, 2);
    }
    put(next, 4);
    return s;
  };
  for (bool big : {false, true}) {
    // A block without an orientation or a size has nothing to adjust, in either byte order.
    const std::string noTag = exif(big, {{0x010F, 2, 4, 0}});
    EXPECT_EQ(noTag, ExifForSavedPicture(noTag, 10, 10));
  }
  // 20 bytes end in the middle of the first entry: 6 for the prefix, 8 for the header and 2 for
  // the count leave only 4 of the entry's 12.
  const std::string cut = exif(false, {{0x0112, 3, 1, 8}}).substr(0, 20);
  EXPECT_EQ(cut, ExifForSavedPicture(cut, 10, 10));
  // An orientation with two values isn't what the tag allows, so the block has to be left alone
  // rather than changed by half.
  const std::string wrongCount = exif(false, {{0x0100, 3, 2, 8}, {0x0112, 3, 2, 8}});
  EXPECT_EQ(wrongCount, ExifForSavedPicture(wrongCount, 10, 10));
  EXPECT_EQ("", ExifForSavedPicture("", 10, 10));
  // A thumbnail directory outside the block: the link to it goes, nothing else changes.
  EXPECT_EQ(exif(false, {{0x0112, 3, 1, 1}}),
            ExifForSavedPicture(exif(false, {{0x0112, 3, 1, 1}}, 5000), 10, 10));
}

// A colour profile of 132 bytes: a display RGB profile with no tags. A plausible one has the
// D50 white point that PNG's encoder checks for.
std::string IccProfile(bool plausible) {
  // 128 bytes of header and a tag count of 4 bytes that stays zero. The size field is big-endian,
  // so 132 goes into its last byte.
  std::string p(132, '\0');
  p[3] = char(132);
  p.replace(36, 4, "acsp");
  if (plausible) {
    p[8] = 2;
    p[9] = 0x10;
    p.replace(12, 12, "mntrRGB XYZ ");
    p.replace(68, 12, std::string("\0\0\xF6\xD6\0\x01\0\0\0\0\xD3\x2D", 12));
  }
  return p;
}

class SavedMetadata : public ::testing::Test {
 protected:
  // A camera portrait: JPEG lying on its side (orientation 6) with a colour profile, the camera's
  // name, its pixel dimensions and a thumbnail.
  void SetUp() override {
    TFreeImageBitmap dib = Bitmap32ToFreeImage(Noise(64, 32, 3));
    TFreeImageBitmap rgb(FreeImage_ConvertTo24Bits(dib.get()));
    Profile = IccProfile(true);
    // The profile is attached to the bitmap, and FreeImage writes it into the file when it saves
    // the JPEG.
    FreeImage_CreateICCProfile(rgb.get(), Profile.data(), long(Profile.size()));
    ASSERT_TRUE(FreeImage_Save(FIF_JPEG, rgb.get(), Box.File("plain.jpg").c_str(), JPEG_QUALITYSUPERB));
    Thumbnail = ThumbnailJpeg(Box);
    const TCameraExif camera{6, "Kosmara Test Camera", 64, 32, false, Thumbnail, false, false};
    Image =
        LoadImageFile(Box.Write("camera.jpg", WithExif(Bytes(Box.File("plain.jpg")), CameraExif(camera))));
    // Makes sure the source really has a thumbnail; otherwise the tests that expect it to be gone
    // would pass for no reason.
    ASSERT_TRUE(ExifOf(Box.File("camera.jpg")).Thumbnail);
    Pictures.Base.Assign(Image.Bitmap);
    Pictures.Layer.Assign(Image.Bitmap);
  }
  // Takes size and metadata from Image at the time of the call, so a test changes what is saved by
  // changing Image first. Returns the full path, ready for reading back.
  std::string Save(const std::string& name) {
    EXPECT_EQ(TSaveResult::Saved, SaveImageFile(Box.File(name), Request(Pictures, Image.WidthOrig,
                                                                        Image.HeightOrig, Image.Metadata)));
    return Box.File(name);
  }
  // FreeImage may return a profile record without data, so the size is tested as well as the
  // pointer. No profile gives an empty string.
  static std::string IccOf(FIBITMAP* dib) {
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(dib);
    return icc && icc->size ? std::string(static_cast<const char*>(icc->data), size_t(icc->size)) : "";
  }

  TSandbox Box;
  std::string Profile, Thumbnail;
  TLoadedImage Image;
  TPictures Pictures{1, 1};
};

TEST_F(SavedMetadata, LoaderKeepsExifAndProfile) {
  EXPECT_EQ(Profile, Image.Metadata.IccProfile);
  // Searching backwards from position 0 can only match at the start, so this tests for the prefix
  // followed by the little-endian mark that the camera's block was written with.
  EXPECT_EQ(0u, Image.Metadata.Exif.rfind(std::string("Exif\0\0II", 8), 0));
  EXPECT_EQ(32u, Image.WidthOrig);  // stood upright
}

// The loader has already turned the 64 x 32 picture to 32 x 64. If the saved file kept orientation
// 6, viewers would turn it a second time, so tag and dimensions are checked together.
TEST_F(SavedMetadata, JpegKeepsExifWithOrientationOneAndTheProfile) {
  TFreeImageBitmap back = LoadBack(Save("out.jpg"));
  FITAG* tag = nullptr;
  ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, back.get(), "Orientation", &tag));
  EXPECT_EQ(1, *static_cast<const WORD*>(FreeImage_GetTagValue(tag)));
  EXPECT_EQ(Profile, IccOf(back.get()));
  EXPECT_EQ(32u, FreeImage_GetWidth(back.get()));
  EXPECT_EQ(64u, FreeImage_GetHeight(back.get()));
}

TEST_F(SavedMetadata, JpegHasTheBytesFreeImageWritesWithTheSameMetadata) {
  const std::string saved = Bytes(Save("out.jpg"));
  // Repeats the saving by hand: compose the two pictures, drop the alpha, attach the metadata and
  // let FreeImage encode at the same quality. No rescale is needed, as the opened size equals the
  // size of the pictures.
  TFreeImageBitmap dib32 = Bitmap32ToFreeImage(ComposeForSaving(Pictures.Base, Pictures.Layer));
  TFreeImageBitmap picture(FreeImage_ConvertTo24Bits(dib32.get()));
  AttachImageMetadata(Image.Metadata, picture.get(), FIF_JPEG);
  ASSERT_TRUE(FreeImage_Save(FIF_JPEG, picture.get(), Box.File("plain.jpg").c_str(), JPEG_QUALITYSUPERB));
  EXPECT_TRUE(saved == Bytes(Box.File("plain.jpg")));
}

TEST_F(SavedMetadata, JpegDropsTheThumbnailAndStatesTheSavedSize) {
  for (const auto& [w, h] : {std::pair{32u, 64u}, {320u, 640u}}) {  // as opened; as a reduced one
    Image.WidthOrig = w;
    Image.HeightOrig = h;
    const std::string saved = Save("out.jpg");
    const TExifFacts facts = ExifOf(saved);
    EXPECT_FALSE(facts.Thumbnail);
    // Even without a link to it, the old thumbnail could still lie in the file and show the
    // picture before retouching, so its own bytes are searched for.
    EXPECT_EQ(std::string::npos, Bytes(saved).find(Thumbnail.substr(Thumbnail.size() - 34, 32)));
    EXPECT_EQ(w, facts.PixelX);
    EXPECT_EQ(h, facts.PixelY);
    EXPECT_EQ(1, facts.Orientation);
    EXPECT_EQ("Kosmara Test Camera", facts.Make);
  }
}

TEST_F(SavedMetadata, TiffAndPngKeepTheProfile) {
  TFreeImageBitmap tiff = LoadBack(Save("out.tif"));
  EXPECT_EQ(Profile, IccOf(tiff.get()));
  // In a PNG the profile is stored compressed, so only the chunk's name can be found in the raw
  // bytes.
  EXPECT_NE(std::string::npos, Bytes(Save("out.png")).find("iCCP"));
}

TEST_F(SavedMetadata, ProfileAnEncoderRefusesIsLeftOut) {
  // Losing the profile must not cost the picture: Save still expects success, and the file has to
  // be a PNG without the chunk.
  Image.Metadata.IccProfile = IccProfile(false);  // PNG's encoder rejects it
  const std::string png = Bytes(Save("out.png"));
  EXPECT_EQ(std::string::npos, png.find("iCCP"));
  EXPECT_EQ(FIF_PNG, FreeImage_GetFileType(Box.File("out.png").c_str(), 0));
}

TEST_F(SavedMetadata, FormatsWithoutRoomForThemSaveThePictureAlone) {
  // The request still carries the EXIF block and the profile, so this shows that unsupported
  // metadata doesn't make a save fail.
  for (const char* name : {"out.bmp", "out.tga", "out.ppm"}) {
    TFreeImageBitmap back = LoadBack(Save(name));
    ASSERT_TRUE(back) << name;
    EXPECT_EQ(32u, FreeImage_GetWidth(back.get())) << name;
  }
}

namespace {

// The segments of a JPEG file up to its first scan: each marker with what follows its length.
std::vector<std::pair<int, std::string>> SegmentsOf(const std::string& jpeg) {
  std::vector<std::pair<int, std::string>> segments;
  // Starts behind the 2 bytes of the start marker and stops where no further marker with its
  // length fits or the next byte isn't 0xFF.
  for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == '\xFF';) {
    const int marker = uint8_t(jpeg[at + 1]);
    const size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
    // The stored length counts its own 2 bytes: a length of 16 means 14 bytes of payload, and the
    // next marker follows 18 bytes after this one.
    segments.emplace_back(marker, jpeg.substr(at + 4, length - 2));
    // Compressed picture data follows the scan header without a length, so walking from segment to
    // segment can't go on past it.
    if (marker == 0xDA) break;
    at += 2 + length;
  }
  return segments;
}

}  // namespace

// Metadata beyond what a JPEG holds: the file stays as the format has it (at most one APP1
// segment, holding an EXIF block; the profile's APP2 markers numbered 1 to N of N, N at most 255),
// and what did not fit is told.
TEST(SaveImageFile, JpegMetadataStaysWithinWhatTheFormatHolds) {
  TSandbox box;
  const TCameraExif camera{1, "Kosmara Test Camera", 64, 48, false, ThumbnailJpeg(box), false, false};
  // A segment's length has 16 bits, so neither extra fits into one. The maker notes can be dropped
  // to make the block small enough; with the long description the whole block is expected to go.
  const TCameraExtras none{}, makerNote{"", std::string(70000, 'M')},
      description{std::string(2'000'000, 'D'), ""};
  const struct {
    const char* Name;
    // A marker has room for 65519 bytes of profile: 65535 less 2 for the length, 12 for the name
    // and 2 for the numbering. 1 << 20 is 1048576 bytes; 16 markers hold 1048304, so a 17th is
    // needed.
    size_t Profile;      // bytes
    TCameraExtras Exif;  // beside the camera's usual block
    size_t Markers;      // of the profile
    bool ExifKept, Trimmed, ExifLeftOut, ProfileLeftOut;
  } cases[] = {
      {"a camera's block and a profile of 17 markers", 1 << 20, none, 17, true, false, false, false},
      {"a profile of 255 markers", kMaxJpegProfileBytes, none, 255, true, false, false, false},
      {"a profile beyond 255 markers", kMaxJpegProfileBytes + 1, none, 0, true, false, false, true},
      {"maker notes beyond one segment", 0, makerNote, 0, true, true, false, false},
      {"a description of 2 MB", 0, description, 0, false, false, true, false},
  };
  TPictures p(64, 48);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TImageMetadata metadata;
    metadata.Exif = CameraExif(camera, c.Exif);
    // A valid header of 132 bytes, filled up to the wanted size. Profile therefore has to be 0 or
    // at least 132.
    metadata.IccProfile = c.Profile ? IccProfile(true) + std::string(c.Profile - 132, 'P') : "";
    TMetadataLeftOut left;
    ASSERT_EQ(TSaveResult::Saved, SaveImageFile(box.File("out.jpg"), Request(p, 64, 48, metadata), &left));
    const std::string saved = Bytes(box.File("out.jpg"));
    std::vector<std::string> exif, profile;
    for (const auto& [marker, payload] : SegmentsOf(saved)) {
      // Collects every APP1 segment whatever it holds, so a block spread over a second one would
      // be counted and fail the check below.
      if (marker == 0xE1) exif.push_back(payload);
      if (marker == 0xE2 && payload.compare(0, 12, std::string("ICC_PROFILE\0", 12)) == 0)
        profile.push_back(payload);
    }
    // An ASSERT, because exif[0] is read next and must exist.
    ASSERT_EQ(exif.size(), c.ExifKept ? 1u : 0u);
    if (c.ExifKept) {
      EXPECT_EQ(exif[0].compare(0, 6, std::string("Exif\0\0", 6)), 0);
      EXPECT_LE(exif[0].size(), kMaxJpegExifBytes);
      // The notes consist of the letter M alone, so a short run of it is enough to prove that some
      // of them were written.
      EXPECT_EQ(exif[0].find("MMMMMMMM"), std::string::npos) << "the maker notes went along";
      const TExifFacts facts = ExifOf(box.File("out.jpg"));
      EXPECT_EQ("Kosmara Test Camera", facts.Make);
      EXPECT_EQ(64u, facts.PixelX);
      EXPECT_FALSE(facts.Thumbnail);
    }
    ASSERT_EQ(profile.size(), c.Markers);
    for (size_t i = 0; i < profile.size(); ++i) {
      // Behind the 12 bytes of the name come the marker's number, starting at 1, and the total.
      // Readers need both to put the profile together again.
      EXPECT_EQ(uint8_t(profile[i][12]), i + 1);
      EXPECT_EQ(uint8_t(profile[i][13]), c.Markers);
    }
    EXPECT_EQ(left.ExifTrimmed, c.Trimmed);
    EXPECT_EQ(left.ExifLeftOut, c.ExifLeftOut);
    EXPECT_EQ(left.ProfileLeftOut, c.ProfileLeftOut);
    EXPECT_EQ(LoadImageFile(box.File("out.jpg")).WidthOrig, 64u);
  }
}

// A saved JPEG samples its colour as the opened JPEG did, turned with it when it stood on its side,
// and 4:4:4 where the opened file tells nothing.
TEST(SaveImageFile, JpegTakesTheChromaSamplingOfTheOpenedFile) {
  TSandbox box;
  TFreeImageBitmap photo = SamplePhoto(64, 48);
  // A picture turned by a quarter swaps its axes, so 2 x 1 with orientation 6 is expected as 1 x
  // 2. A PNG has no chroma sampling to pass on and gives 1 x 1.
  const struct {
    const char* Name;
    int LumaH, LumaV;
    uint16_t Orientation;  // 0: no EXIF block; -1 for LumaH: a PNG
    int SavedH, SavedV;
  } cases[] = {
      {"4:4:4", 1, 1, 0, 1, 1},  {"4:2:2", 2, 1, 0, 2, 1},
      {"4:2:0", 2, 2, 0, 2, 2},  {"4:2:2 standing on its side", 2, 1, 6, 1, 2},
      {"a PNG", -1, 0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string source;
    if (c.LumaH < 0) {
      source = SavePicture(photo.get(), FIF_PNG, box.File("source.png"));
    } else {
      TJpegLayout layout;
      layout.LumaH = c.LumaH;
      layout.LumaV = c.LumaV;
      const std::string bytes = JpegBytes(photo.get(), layout);
      source = box.Write("source.jpg", c.Orientation ? WithOrientation(bytes, c.Orientation) : bytes);
    }
    const TLoadedImage image = LoadImageFile(source);
    // The starting size doesn't matter, as both bitmaps are replaced by the opened picture,
    // already turned upright.
    TPictures p(1, 1);
    p.Base.Assign(image.Bitmap);
    p.Layer.Assign(image.Bitmap);
    ASSERT_EQ(
        TSaveResult::Saved,
        SaveImageFile(box.File("out.jpg"), Request(p, image.WidthOrig, image.HeightOrig, image.Metadata)));
    std::string frame;
    // 0xC0 is the frame header of a baseline JPEG. If the saver wrote another kind, frame would
    // stay empty and the size check would fail.
    for (const auto& [marker, payload] : SegmentsOf(Bytes(box.File("out.jpg"))))
      if (marker == 0xC0) frame = payload;
    // Precision, height, width and the component count take 6 bytes, then each of three components
    // takes 3: its id, its sampling and its table. The sampling bytes are thus at 7, 10 and 13.
    ASSERT_EQ(frame.size(), 6u + 3 * 3);
    // The horizontal factor is in the upper four bits and the vertical one in the lower four, so 2
    // x 1 reads 0x21.
    EXPECT_EQ(uint8_t(frame[7]), c.SavedH << 4 | c.SavedV);  // brightness
    EXPECT_EQ(uint8_t(frame[10]), 0x11);                     // colour
    EXPECT_EQ(uint8_t(frame[13]), 0x11);
  }
}
