/*
 * Checks how picture files become working bitmaps: their size and pixels, the error kinds and
 * messages for files that cannot be opened, and what is kept beside the bitmap, such as EXIF data
 * and the full-size photo. Most tests write a file into a temporary TSandbox, load it with
 * LoadImageFile and compare the result with a table or with the reference loader's bitmap.
 * Builders in between craft headers byte by byte to sit just inside or just outside a limit. The
 * memory ceiling and the wish to keep the photo are shared settings, held by scoped objects, so
 * their place in a test decides which loads they affect.
 */
#include "image/ImageLoader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "image/FreeImageBitmap.h"
#include "platform/core/Files.h"
#include "support/BitmapCompare.h"
#include "support/ExifJpeg.h"
#include "support/ImageLoadReference.h"
#include "support/KeepPhoto.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"
#include "support/TableCases.h"

// Names the kind in failure messages.
static void PrintTo(TImageLoadError kind, std::ostream* os) {
  // Indexed by the numeric value of the kind, so the names must stand in the order of the enum,
  // and a new kind needs its name here or the lookup runs past the array.
  static const char* const kNames[] = {"None",      "Unreadable",   "UnknownFormat", "TooLarge",
                                       "Truncated", "DecodeFailed", "OutOfMemory"};
  *os << kNames[int(kind)];
}

namespace {

// Loads the file and turns the outcome into a value that tables can compare. Success gives None,
// so a file that opens where an error was expected shows up as a mismatch of kinds. An exception
// of another type passes through and fails the test.
TImageLoadError ErrorOf(const std::string& path) {
  try {
    LoadImageFile(path);
  } catch (const EImageLoad& e) {
    // The message has to name the file. This is a non-fatal check, so the kind is still returned
    // and compared by the caller.
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    return e.Kind();
  }
  return TImageLoadError::None;
}

// ----- working scale and size ------------------------------------------------------------------

struct TScaleCase {
  // Serves both as the label in failure output and, through CaseName, as part of the test's name.
  const char* Name;
  uint32_t W, H;
  // The scale is expected even where the picture is kept: 800 x 600 gives 1024 / 800 = 1.28, yet
  // the bitmap is not enlarged.
  double Scale;
  int OutW, OutH;  // the picture's own size when it is kept
};

// gtest looks for this function to print a parameter; without it the raw bytes of the struct would
// be shown.
void PrintTo(const TScaleCase& c, std::ostream* os) { *os << c.Name; }

class WorkingSizeTest : public ::testing::TestWithParam<TScaleCase> {};

// Checks the scale function by itself and then through a load, so that the size the loader reports
// and the bitmap it makes agree with the same row of the table. The pixels are left unset, since
// only sizes are compared.
TEST_P(WorkingSizeTest, ScaleAndReducedBitmap) {
  const TScaleCase& c = GetParam();
  // Compared with a few units of rounding allowed, because the table writes some scales as
  // decimals such as 0.256 that a division need not hit to the last bit.
  EXPECT_DOUBLE_EQ(c.Scale, WorkingScale(c.W, c.H));

  TSandbox box;
  TFreeImageBitmap dib(FreeImage_Allocate(c.W, c.H, 24));
  const std::string path = SavePicture(dib.get(), FIF_BMP, box.File("pic.bmp"));
  TLoadedImage image = LoadImageFile(path);
  EXPECT_EQ(c.W, image.WidthOrig);
  EXPECT_EQ(c.H, image.HeightOrig);
  // Exact equality is right here: the loader must pass on the very value that the function gives
  // for the original size.
  EXPECT_EQ(WorkingScale(c.W, c.H), image.SpotScale);
  EXPECT_EQ(c.OutW, image.Bitmap.Width());
  EXPECT_EQ(c.OutH, image.Bitmap.Height());
}

// In these cases a picture at least as wide as high is scaled to 1024 columns and a taller one to
// 768 rows, when that makes it smaller. 3000 x 2000 gives 2000 * 1024 / 3000 = 682.67, so 683
// rows; 700 x 900 gives 700 * 768 / 900 = 597.33, so 597 columns. 1365 rows at 0.5 are 682.5, a
// tie that goes to the even 682.
INSTANTIATE_TEST_SUITE_P(Cases, WorkingSizeTest,
                         ::testing::Values(TScaleCase{"Landscape3000x2000", 3000, 2000, 1024.0 / 3000, 1024,
                                                      683},
                                           TScaleCase{"Portrait2000x3000", 2000, 3000, 0.256, 512, 768},
                                           TScaleCase{"HalfRowRoundsToEven", 2048, 1365, 0.5, 1024, 682},
                                           TScaleCase{"SmallKept", 800, 600, 1.28, 800, 600},
                                           TScaleCase{"SquareKept", 1000, 1000, 1.024, 1000, 1000},
                                           TScaleCase{"Portrait700x900", 700, 900, 768.0 / 900, 597, 768},
                                           TScaleCase{"Exactly1024Wide", 1024, 500, 1.0, 1024, 500}),
                         CaseName);

// The scale is 1024 / 20000 = 0.0512, which turns ten rows into 0.512 of a row; the result must be
// one row, since a bitmap of height 0 would hold no picture.
TEST(WorkingSize, ThinSliverKeepsOnePixel) {
  int w, h;
  WorkingSize(20000, 10, WorkingScale(20000, 10), w, h);
  EXPECT_EQ(1024, w);
  EXPECT_EQ(1, h);
}

// ----- pixels --------------------------------------------------------------------------------

TEST(LoadImageFile, KeepsRowOrderAndAllFourBytes) {
  // PNG is used because it is lossless and stores alpha, so each of the four bytes can be compared
  // exactly. The alphas differ from pixel to pixel, and one is 0 with a colour beneath it: that
  // colour must survive and not be cleared or multiplied by the alpha.
  TSandbox box;
  TFreeImageBitmap dib(FreeImage_Allocate(3, 2, 32));
  // FreeImage rows are bottom-up: scan line 1 is the top row.
  const TColor32 top[3] = {Color32(255, 0, 0, 255), Color32(0, 255, 0, 128), Color32(1, 2, 3, 0)};
  const TColor32 bottom[3] = {Color32(0, 0, 255, 255), Color32(10, 20, 30, 40), Color32(200, 100, 50, 7)};
  // Copies whole pixels, which relies on TColor32 having the byte order of FreeImage's 32-bit
  // pixels. Three pixels are 12 bytes, so the row has no padding to mind.
  std::memcpy(FreeImage_GetScanLine(dib.get(), 1), top, sizeof top);
  std::memcpy(FreeImage_GetScanLine(dib.get(), 0), bottom, sizeof bottom);
  TLoadedImage image = LoadImageFile(SavePicture(dib.get(), FIF_PNG, box.File("alpha.png")));

  // Fatal checks, because the loop below reads pixels at fixed positions.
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
  // Returns a new bitmap and leaves the photo to its owner, which is why even the unchanged case
  // clones it: two owners of one FIBITMAP would free it twice.
  std::function<TFreeImageBitmap(FIBITMAP*)> Make;  // from a 24-bit photo
  FREE_IMAGE_FORMAT Format;
  const char* Ext;
};

// These four makers cover the pixel layouts that the loader may meet: 24-bit colour, 8-bit grey,
// 8-bit with a palette, and 32-bit with alpha.
TFreeImageBitmap AsIs(FIBITMAP* rgb) { return TFreeImageBitmap(FreeImage_Clone(rgb)); }
TFreeImageBitmap Grey(FIBITMAP* rgb) { return TFreeImageBitmap(FreeImage_ConvertToGreyscale(rgb)); }
// Quantizing gives an 8-bit picture whose bytes are palette indices. Averaging indices instead of
// the colours they stand for would give wrong pixels, and the comparison would show it.
TFreeImageBitmap Palette(FIBITMAP* rgb) {
  return TFreeImageBitmap(FreeImage_ColorQuantize(rgb, FIQ_WUQUANT));
}
// Fills in an alpha that changes from pixel to pixel, so that reducing the picture must average
// alpha too. A constant alpha would come out right even if it were merely copied or set.
TFreeImageBitmap WithAlpha(FIBITMAP* rgb) {
  TFreeImageBitmap dib(FreeImage_ConvertTo32Bits(rgb));
  for (unsigned y = 0; y < FreeImage_GetHeight(dib.get()); ++y) {
    BYTE* line = FreeImage_GetScanLine(dib.get(), y);
    // The cast keeps the low eight bits: x = 40 in row 0 gives 280, stored as 24. The pattern
    // therefore has sharp jumps as well as gentle slopes.
    for (unsigned x = 0; x < FreeImage_GetWidth(dib.get()); ++x) line[4 * x + 3] = BYTE(x * 7 + y * 3);
  }
  return dib;
}

void PrintTo(const TSourceCase& c, std::ostream* os) { *os << c.Name; }

class FastPathTest : public ::testing::TestWithParam<TSourceCase> {};

// The loader takes shortcuts (reducing before widening to 32 bits); the result must equal the
// plain FreeImage path byte for byte.
TEST_P(FastPathTest, EqualsPlainFreeImagePath) {
  const TSourceCase& c = GetParam();
  TSandbox box;
  // The photo is made at the size of the case and then converted, so that the sources of one kind
  // differ only in size and layout.
  TFreeImageBitmap photo = SamplePhoto(c.W, c.H);
  TFreeImageBitmap dib = c.Make(photo.get());
  // The last argument is the JPEG quality. Other formats get 0, since FreeImage would read 90 as
  // that format's own save flags.
  const std::string path =
      SavePicture(dib.get(), c.Format, box.File(std::string("pic") + c.Ext), c.Format == FIF_JPEG ? 90 : 0);

  // Both loads read the same file, so the loss of JPEG compression is the same on both sides and
  // the bitmaps can be compared exactly.
  TLoadedImage expected = LoadImageFileReference(path);
  TLoadedImage actual = LoadImageFile(path);
  EXPECT_EQ(expected.WidthOrig, actual.WidthOrig);
  EXPECT_EQ(expected.HeightOrig, actual.HeightOrig);
  ExpectSameBitmap(expected.Bitmap, actual.Bitmap);
}

// The sizes are mostly odd, so source pixels are shared between neighbouring target pixels and the
// weights matter. 2048 x 1365 at scale 0.5 adds the half row of the rounding rule, while 801 x 599
// and 700 x 501 stay at their size and test the widening to 32 bits alone.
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
    CaseName);

// ----- camera orientation ---------------------------------------------------------------------

struct TOrientationCase {
  const char* Name;
  // The value of the EXIF orientation tag: 6 asks for a clockwise quarter turn when showing the
  // picture, 8 for a counter-clockwise one.
  uint16_t Orientation;
  bool RedOnTop;  // the stored picture is red on the left, blue on the right
};

void PrintTo(const TOrientationCase& c, std::ostream* os) { *os << c.Name; }

class ExifOrientationTest : public ::testing::TestWithParam<TOrientationCase> {};

// The stored picture is 64 x 32, so both the reported original size and the bitmap must come out
// as 32 x 64. A clockwise turn carries the left edge to the top, which puts red on top for
// orientation 6; the other turn puts it at the bottom.
TEST_P(ExifOrientationTest, OpensUpright) {
  TSandbox box;
  TFreeImageBitmap dib(FreeImage_Allocate(64, 32, 24));
  // Both halves are the same in each row, so the bottom-up row order of FreeImage has no influence
  // on the picture.
  for (unsigned y = 0; y < 32; ++y) {
    BYTE* line = FreeImage_GetScanLine(dib.get(), y);
    for (unsigned x = 0; x < 64; ++x) {
      line[3 * x + 0] = x < 32 ? 0 : 255;  // blue
      line[3 * x + 2] = x < 32 ? 255 : 0;  // red
    }
  }
  // The file is saved without an orientation first and its bytes are then given the tag, so the
  // stored pixels are the same for both cases.
  const std::string plain = FileBytes(SavePicture(dib.get(), FIF_JPEG, box.File("plain.jpg"), 95));
  const std::string path = box.Write("rotated.jpg", WithOrientation(plain, GetParam().Orientation));

  TLoadedImage image = LoadImageFile(path);
  EXPECT_EQ(32u, image.WidthOrig);
  EXPECT_EQ(64u, image.HeightOrig);
  ASSERT_EQ(32, image.Bitmap.Width());
  ASSERT_EQ(64, image.Bitmap.Height());
  // Samples the middle of each half, 24 rows away from the border at row 32, where JPEG
  // compression mixes the two colours.
  const TColor32 top = image.Bitmap.Pixel(16, 8), bottom = image.Bitmap.Pixel(16, 56);
  const TColor32 red = GetParam().RedOnTop ? top : bottom, blue = GetParam().RedOnTop ? bottom : top;
  // The limits are loose because JPEG does not return exactly 255 and 0. Checking both channels at
  // both places still tells the two turns apart.
  EXPECT_GT(RedComponent(red), 200);
  EXPECT_LT(BlueComponent(red), 50);
  EXPECT_GT(BlueComponent(blue), 200);
  EXPECT_LT(RedComponent(blue), 50);
}

INSTANTIATE_TEST_SUITE_P(Exif, ExifOrientationTest,
                         ::testing::Values(TOrientationCase{"Rotate90Clockwise", 6, true},
                                           TOrientationCase{"Rotate90CounterClockwise", 8, false}),
                         CaseName);

// ----- formats and broken files ----------------------------------------------------------------

TEST(DetectImageFormat, TargaKnownOnlyByExtension) {
  // This kind of Targa carries no signature at its start, so its extension has to decide, in
  // whatever case it is written. The same bytes named .jpg stay unknown.
  TSandbox box;
  EXPECT_EQ(FIF_TARGA, DetectImageFormat(box.Write("old.TgA", Targa15Bytes())));
  EXPECT_EQ(FIF_TARGA, DetectImageFormat(box.Write("old.targa", Targa15Bytes())));
  EXPECT_EQ(FIF_UNKNOWN, DetectImageFormat(box.Write("old.jpg", Targa15Bytes())));
  // No file is there, so the answer can come from the name alone; CUT is another format told by
  // its extension.
  EXPECT_EQ(FIF_CUT, DetectImageFormat(box.File("missing.cut")));
  // Too short to tell by content, which FreeImage would take for a BMP.
  EXPECT_EQ(FIF_TARGA, DetectImageFormat(box.Write("two.tga", "BM")));
  // With four bytes the content can be judged, and it wins over the extension. The length is given
  // because the literal holds zero bytes, at which the string would otherwise end.
  EXPECT_EQ(FIF_BMP, DetectImageFormat(box.Write("four.tga", std::string("BM\0\0", 4))));
  // A sound PNG under a Targa name is still a PNG: the extension counts only where the content
  // does not tell.
  EXPECT_EQ(FIF_PNG, DetectImageFormat(SavePicture(SamplePortrait().get(), FIF_PNG, box.File("png.tga"))));
}

// The path is swapped between a picture and a named pipe while it is opened again and again: an
// open that waited for the pipe's writer would block for good. A blocked open is let go by a
// writer and counted as a failure.
TEST(OpenPictureFile, NeverWaitsForAPipeSwappedInForTheFile) {
  TSandbox box;
  // The two sources stay in place under their own names; "next" is the spare name used to prepare
  // each swap.
  const std::string path = box.File("photo.jpg"), file = box.Write("file", "\xFF\xD8\xFF"),
                    pipe = box.File("pipe"), next = box.File("next");
  ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
  // Links of the same two files take turns at the path, so that a writer can still reach the pipe.
  std::atomic<bool> swapping{true}, opened{false};
  // Making a link under a spare name and renaming it over the path replaces the target in one
  // step, so after the first swap the path always leads to something. The two sources must
  // alternate: renaming one link over another link of the same file does nothing and leaves "next"
  // behind, after which each further link call would fail.
  std::thread swapper([&] {
    while (swapping)
      for (const std::string& source : {file, pipe})
        if (::link(source.c_str(), next.c_str()) == 0) ::rename(next.c_str(), path.c_str());
  });
  // Opens the path many times to meet the pipe at different moments. The flag is set only after
  // the last attempt, so the main thread can tell a blocked thread from a slow one.
  std::thread opener([&] {
    for (int i = 0; i < 20000; ++i) try {
        OpenPictureFile(path);
      } catch (const EImageLoad& e) {
        // The open may meet the pipe, or a path not yet created by the first swap. Both have to be
        // reported as unreadable.
        EXPECT_EQ(TImageLoadError::Unreadable, e.Kind());
      }
    opened = true;
  });
  // Waits at most 600 * 50 ms = 30 seconds, and stops sooner once the opener has finished.
  for (int wait = 0; wait < 600 && !opened; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The swapping ends before the rescue below, so that the path no longer changes while a waiting
  // open is being released.
  swapping = false;
  swapper.join();
  // Must be noted before the loop below, which lets the opener finish in either case and would
  // hide that it had been stuck.
  const bool blocked = !opened;
  // Opening a pipe for writing without waiting succeeds when a reader is there, and that lets the
  // reader's own open return. It is repeated because the path may still lead to the pipe, so the
  // opener could block again on its next round. Without this, join would never return.
  while (!opened) {
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  opener.join();
  EXPECT_FALSE(blocked) << "an opening waited for the pipe's writer";
}

// The four pixels have four different colours, so swapped channels, rows or columns would each
// show. The format is known through the extension, which ties this test to the detection test
// above.
TEST(LoadImageFile, OpensTargaThroughItsExtension) {
  TSandbox box;
  TLoadedImage image = LoadImageFile(box.Write("old.tga", Targa15Bytes()));
  ASSERT_EQ(2, image.Bitmap.Width());
  ASSERT_EQ(2, image.Bitmap.Height());
  EXPECT_EQ(Color32(255, 0, 0), image.Bitmap.Pixel(0, 0));
  EXPECT_EQ(Color32(255, 255, 255), image.Bitmap.Pixel(1, 0));
  EXPECT_EQ(Color32(0, 255, 0), image.Bitmap.Pixel(0, 1));
  EXPECT_EQ(Color32(0, 0, 255), image.Bitmap.Pixel(1, 1));
}

// Each broken file has to end in an EImageLoad of the right kind. The whole files are saved first
// because the broken ones are made by cutting their bytes.
TEST(LoadImageFile, BadFilesGiveErrorsNotCrashes) {
  TSandbox box;
  TFreeImageBitmap photo = SamplePhoto(300, 200);
  const std::string jpeg = FileBytes(SavePicture(photo.get(), FIF_JPEG, box.File("whole.jpg"), 90));
  const std::string png = FileBytes(SavePicture(photo.get(), FIF_PNG, box.File("whole.png")));
  std::string garbage(5000, '\0');
  // The bytes are computed from the index, so the garbage is the same on each run and a failure
  // can be repeated.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char(i * 2654435761u >> 13);

  // The name matters as much as the content: garbage called .jpg is of no known format, while the
  // same bytes called .tga count as Targa and fail in decoding. A JPEG cut to 100 bytes is still
  // recognised by its start, so it too fails in decoding, not in detection.
  const struct {
    std::string Name, Content;
    TImageLoadError Expected;
  } cases[] = {
      {"targa-named.jpg", Targa15Bytes(), TImageLoadError::UnknownFormat},
      {"garbage.jpg", garbage, TImageLoadError::UnknownFormat},
      {"garbage.tga", garbage, TImageLoadError::DecodeFailed},
      {"empty.tga", "", TImageLoadError::Truncated},
      {"header-only.jpg", jpeg.substr(0, 100), TImageLoadError::DecodeFailed},
      {"truncated.png", png.substr(0, png.size() / 2), TImageLoadError::DecodeFailed},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Expected, ErrorOf(box.Write(c.Name, c.Content))) << c.Name;
}

// Unlike the PNG cut in half above, a JPEG cut in half opens: libjpeg warns about the early end
// and fills in what is missing. The bitmap therefore keeps its full 300 x 200 pixels, and only its
// size is checked.
TEST(LoadImageFile, TruncatedJpegDecodesWhatIsThere) {
  TSandbox box;
  TFreeImageBitmap photo = SamplePhoto(300, 200);
  const std::string jpeg = FileBytes(SavePicture(photo.get(), FIF_JPEG, box.File("whole.jpg"), 90));
  TLoadedImage image = LoadImageFile(box.Write("half.jpg", jpeg.substr(0, jpeg.size() / 2)));
  EXPECT_EQ(300, image.Bitmap.Width());
  EXPECT_EQ(200, image.Bitmap.Height());
}

TEST(LoadImageFile, MissingFileCannotBeRead) {
  TSandbox box;
  // Two names, because the extension alone makes the second a Targa even without a file. Both have
  // to be reported as unreadable and not as a format or decoding error.
  for (const char* name : {"missing.jpg", "missing.tga"}) {
    try {
      LoadImageFile(box.File(name));
      // Records the failure without leaving the loop, so the other name is still tried.
      ADD_FAILURE() << name << ": no error";
    } catch (const EImageLoad& e) {
      EXPECT_EQ(TImageLoadError::Unreadable, e.Kind()) << name;
      EXPECT_NE(std::string(e.what()).find("cannot be read"), std::string::npos) << e.what();
      // No header was read, so the error carries no size; 0 stands for unknown.
      EXPECT_EQ(0u, e.WidthOrig());
      EXPECT_EQ(0u, e.HeightOrig());
    }
  }
}

// Root reads every file whatever its permission bits; the test then takes the effective user id
// of nobody for the load.
TEST(LoadImageFile, FileWithoutReadPermissionCannotBeRead) {
  // The kind and the exact message are both compared, the latter with the system's own text for
  // EACCES.
  TSandbox box;
  const std::string path = SavePicture(Gradient(4, 4).get(), FIF_PNG, box.File("locked.png"));
  ASSERT_EQ(0, ::chmod(path.c_str(), 0));
  // Lets other users pass through the folder without listing it. The refusal then comes from the
  // file's own permissions even when the load runs under another user id.
  ASSERT_EQ(0, ::chmod(box.Path().c_str(), 0711));
  // Remembered before the change, since after it the effective id no longer tells whether there is
  // something to restore.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(0, ::seteuid(65534));
  }
  // The outcome is stored and checked only after the user id is back, so that a failing check
  // cannot leave the process under the wrong id.
  TImageLoadError kind = TImageLoadError::None;
  std::string message;
  try {
    LoadImageFile(path);
  } catch (const EImageLoad& e) {
    kind = e.Kind();
    message = e.what();
  }
  if (root) {
    // Works because changing the effective id leaves the saved one at root. If it failed, the
    // tests after this one would run without root's rights, hence a fatal check.
    ASSERT_EQ(0, ::seteuid(0));
  }
  EXPECT_EQ(TImageLoadError::Unreadable, kind);
  EXPECT_EQ("The file \"" + path + "\" cannot be read: " + std::strerror(EACCES) + ".", message);
}

// ----- refused before decoding -----------------------------------------------------------------

struct TRefusalCase {
  const char* Name;
  // A function instead of a path, because the table is built before any sandbox exists; each test
  // then writes into its own folder.
  std::function<std::string(const TSandbox&)> Write;  // writes the file, returns its path
  TImageLoadError Expected;
  FREE_IMAGE_FORMAT Foreign = FIF_UNKNOWN;  // a format not offered: FreeImage tells it by content
};

void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.Name; }

// A picture FreeImage writes.
std::function<std::string(const TSandbox&)> Saved(const char* name, std::function<TFreeImageBitmap()> make,
                                                  FREE_IMAGE_FORMAT fif, int flags = 0) {
  // The capture is by value, as the lambda is stored in the table and runs long after this call
  // has returned. The picture is therefore made when the test runs, not while the table is being
  // built.
  return [=](const TSandbox& box) { return SavePicture(make().get(), fif, box.File(name), flags); };
}

// A picture FreeImage writes, cut to its first half.
std::function<std::string(const TSandbox&)> HalfOf(const char* name, std::function<TFreeImageBitmap()> make,
                                                   FREE_IMAGE_FORMAT fif) {
  // Saves the whole picture under another name and writes its first half under the wanted one. The
  // prefix goes in front so that the extension, which may decide the format, stays the same.
  return [=](const TSandbox& box) {
    const std::string whole =
        FileBytes(SavePicture(make().get(), fif, box.File(std::string("whole-") + name)));
    return box.Write(name, whole.substr(0, whole.size() / 2));
  };
}

// For hand-made files: the content is produced when the test runs, just as the pictures of the two
// helpers above are.
std::function<std::string(const TSandbox&)> Bytes(const char* name, std::function<std::string()> content) {
  return [=](const TSandbox& box) { return box.Write(name, content()); };
}

// The width is odd on purpose of the formats: 37 pixels of 24 bits are 111 bytes, which a BMP row
// pads to 112, and 37 one-bit pixels do not fill whole bytes.
TFreeImageBitmap RgbPicture() { return Gradient(37, 23); }
// The temporary source picture lives until the end of the full expression, so the conversion has
// finished with it before it is freed. The helpers below rely on the same.
TFreeImageBitmap GreyPicture() { return TFreeImageBitmap(FreeImage_ConvertToGreyscale(RgbPicture().get())); }
TFreeImageBitmap MonoPicture() { return TFreeImageBitmap(FreeImage_Threshold(RgbPicture().get(), 40)); }
TFreeImageBitmap PalettePicture() {
  return TFreeImageBitmap(FreeImage_ColorQuantize(RgbPicture().get(), FIQ_WUQUANT));
}
TFreeImageBitmap IconPicture() { return Gradient(32, 32); }
// Gives floating-point samples, which EXR and HDR files hold and which a TIFF can hold as well.
TFreeImageBitmap FloatPicture() { return TFreeImageBitmap(FreeImage_ConvertToRGBF(RgbPicture().get())); }

// Run-length packets of 128 pixels of one colour, 128 bytes in all: the 146-byte Targa of the
// fuzzing run with its header.
std::string RunLengthTail() {
  // A first byte of 0xFF has its high bit set for a run, and its low seven bits give 127 + 1 = 128
  // pixels. The 32 packets thus describe 4096 pixels, far fewer than the 4,000,000 of a 2000 x
  // 2000 picture. With the 18-byte header that makes 146 bytes.
  std::string packets;
  for (int i = 0; i < 32; ++i) packets += std::string("\xFF\x10\x20\x30", 4);
  return packets;
}

// The 62-byte PNG of the fuzzing run: IHDR, an IDAT of five bytes, IEND.
std::string TinyPng(uint32_t w, uint32_t h) {
  // The parts add up to 8 bytes of signature, 25 of IHDR, 17 of IDAT and 12 of IEND, so 62. The
  // size is a mere claim in IHDR; the few data bytes are nowhere near enough for it. The literal's
  // length is given because it ends in zero bytes.
  return PngStart(w, h) + PngChunk("IDAT", std::string("\x78\x9C\x63\x00\x00", 5)) + PngChunk("IEND", "");
}

std::string SgiHeader() {
  std::string header(512, '\0');
  const unsigned char start[12] = {0x01, 0xDA, 0, 1, 0, 2,
                                   0,    8,    0, 8, 0, 1};  // magic, RLE, 1 byte, 2D, 8 x 8 x 1
  header.replace(0, 12, reinterpret_cast<const char*>(start), 12);
  // The last byte of a big-endian 32-bit number, which makes the maximum 255.
  header[19] = char(0xFF);  // maximum value
  return header + std::string(64, '\0');
}

// Built by hand: FreeImage's PSD writer leaks.
std::string PsdHeader() {
  // The content only has to be recognised as PSD, since the loader refuses the format; the zeros
  // after the header stand in for the rest of the file.
  const unsigned char header[26] = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0,
                                    0,   3,                                       // version 1, 3 channels
                                    0,   8,   0,   0,   0, 8, 0, 8, 0, 8, 0, 3};  // 8 x 8, 8 bits, RGB
  return std::string(reinterpret_cast<const char*>(header), 26) + std::string(12 + 8 * 8 * 3, '\0');
}

std::string PictHeader() {
  // The part that identifies the format comes after 512 bytes of lead-in, so detection has to look
  // beyond the start of the file. The explicit length of 16 keeps the zero bytes of the literal.
  return std::string(512, '\0') +
         std::string("\x00\x40\x00\x00\x00\x00\x00\x08\x00\x08\x00\x11\x02\xFF\x0C\x00", 16) +
         std::string(64, '\0');
}

// A 3 x 2 TIFF of 8-bit samples in one uncompressed strip. Without samplesPerPixel the tag is left
// out; the directory comes after the strip, which pad fills up to its start.
std::string TiffBytes(bool bigEndian, uint16_t photometric, std::optional<uint16_t> samplesPerPixel,
                      size_t pad = 0) {
  // Writes the low bytes of v in the chosen order: number(42, 2) gives 0x2A 0x00 in a
  // little-endian file and 0x00 0x2A in a big-endian one.
  const auto number = [&](uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += char(v >> (8 * (bigEndian ? bytes - 1 - i : i)));
    return s;
  };
  // When the tag is left out the strip is sized for one sample per pixel, so 3 x 2 pixels take 6
  // bytes.
  const uint32_t samples = samplesPerPixel.value_or(1), stripBytes = 6 * samples;
  // The strip starts right after the 8-byte header. With pad 5000 and one sample the directory
  // lies at 8 + 5000 + 6 = 5014, which makes a reader seek far from the start to find it.
  const uint32_t stripAt = 8, directoryAt = uint32_t(stripAt + pad + stripBytes);
  std::vector<std::pair<uint16_t, uint32_t>> tags = {
      {256, 3}, {257, 2}, {258, 8}, {259, 1}, {262, photometric}};
  if (samplesPerPixel) tags.push_back({277, *samplesPerPixel});
  tags.insert(tags.end(), {{273, stripAt}, {278, 2}, {279, stripBytes}});
  std::string file = (bigEndian ? "MM" : "II") + number(42, 2) + number(directoryAt, 4) +
                     std::string(stripBytes, '\x60') + std::string(pad, '\0') +
                     number(uint32_t(tags.size()), 2);
  // Each value is written as one LONG (type 4, count 1). That fills the four-byte value field, so
  // the same code serves both byte orders; a SHORT would have to be placed at the front of the
  // field.
  for (const auto& [tag, value] : tags)
    file += number(tag, 2) + number(4, 2) + number(1, 4) + number(value, 4);
  // A next-directory offset of 0 ends the chain.
  return file + number(0, 4);
}

// The icon FreeImage writes, its bitmap header then given another bit count or height.
std::function<std::string(const TSandbox&)> IconWith(const char* name, uint16_t bits, int32_t height) {
  // Lets the bitmap header contradict the directory entry, which stays as FreeImage wrote it.
  return [=](const TSandbox& box) {
    std::string icon = FileBytes(SavePicture(IconPicture().get(), FIF_ICO, box.File("whole.ico")));
    // The directory entry starts at byte 6 and its offset field 12 bytes further on, at byte 18.
    // Two of its four bytes are enough, since the single image follows the directory at 6 + 16 =
    // 22.
    const size_t infoAt = uint8_t(icon[18]) | uint8_t(icon[19]) << 8;
    // The height is at byte 8 of the bitmap header, low byte first. Converting to unsigned keeps
    // the bit pattern of a negative value: -64 is written as C0 FF FF FF.
    for (int i = 0; i < 4; ++i) icon[infoAt + 8 + i] = char(uint32_t(height) >> (8 * i));
    // The bit count is a 16-bit field at byte 14: 1760 is 0x06E0, written as E0 06.
    icon[infoAt + 14] = char(bits);
    icon[infoAt + 15] = char(bits >> 8);
    return box.Write(name, icon);
  };
}

// The icon FreeImage writes (one 32 x 32 image), its bitmap header then given another size; the
// height counts both masks, so 64 is the sound one.
std::function<std::string(const TSandbox&)> IconSized(const char* name, int32_t width, int32_t height) {
  return [=](const TSandbox& box) {
    std::string icon = FileBytes(SavePicture(IconPicture().get(), FIF_ICO, box.File("whole.ico")));
    const size_t infoAt = uint8_t(icon[18]) | uint8_t(icon[19]) << 8;
    for (int i = 0; i < 4; ++i) {
      // The width lies just before the height, at byte 4 of the bitmap header.
      icon[infoAt + 4 + i] = char(uint32_t(width) >> (8 * i));
      icon[infoAt + 8 + i] = char(uint32_t(height) >> (8 * i));
    }
    return box.Write(name, icon);
  };
}

// A progressive JPEG of the sample photo with its last scan repeated up to scans scans, declaring
// its own size or width x height.
std::function<std::string(const TSandbox&)> ProgressiveScans(const char* name, int scans, uint16_t width = 0,
                                                             uint16_t height = 0) {
  return [=](const TSandbox& box) {
    const std::string jpeg = FileBytes(
        SavePicture(SamplePhoto(64, 48).get(), FIF_JPEG, box.File("whole.jpg"), JPEG_PROGRESSIVE | 90));
    const std::string scanned = WithScans(jpeg, scans);
    // A width of 0 leaves the size as it is. Otherwise only the declared size changes while the
    // data stays that of a 64 x 48 picture, so a large case costs little to build.
    return box.Write(name, width == 0 ? scanned : DeclaringSize(scanned, width, height));
  };
}

// A run-length PCX of w x 2 pixels of 8 bits in several planes, each row of lineBytes bytes.
std::string PcxPlanes(uint16_t w, uint8_t planes, uint16_t lineBytes) {
  // Starts from an ordinary header and overwrites the plane count at byte 65 and the bytes per row
  // and plane at bytes 66 and 67, low byte first.
  std::string header = PcxHeader(w, 2);
  header[65] = char(planes);
  header[66] = char(lineBytes);
  header[67] = char(lineBytes >> 8);
  // The value 0x21 is below 0xC0, where run markers begin, so each byte stands for itself and the
  // data is exactly as long as the two rows of all planes require.
  return header + std::string(size_t(lineBytes) * planes * 2, '\x21');
}

// A run-length Targa of 1 x 128 pixels of 24 bits: one run packet for the whole picture, followed
// by pad bytes. The decoder needs three bytes of the file per row.
std::string TargaOneRun(size_t pad) {
  // With pad 128 * 3 - 4 the data after the header is 384 bytes, exactly three for each of the 128
  // rows. One byte less gives 383, which is below that, though the run itself would still cover
  // the whole picture. The two sides of this limit are used in the tables below.
  return TargaHeader(10, 1, 128, 24) + std::string("\xFF\x10\x20\x30", 4) + std::string(pad, '\0');
}

class RefusalTest : public ::testing::TestWithParam<TRefusalCase> {};

TEST_P(RefusalTest, ClearErrorBeforeAnyPixelIsDecoded) {
  TSandbox box;
  const std::string path = GetParam().Write(box);
  // Confirms that the file really is what the case says. Otherwise a file that was simply not
  // recognised would also give UnknownFormat, and the case would pass for the wrong reason.
  if (GetParam().Foreign != FIF_UNKNOWN) {
    EXPECT_EQ(GetParam().Foreign, DetectImageFormat(path));
  }
  EXPECT_EQ(GetParam().Expected, ErrorOf(path));
}

// Many cases sit right at a limit. 10001 x 10000 is 100,010,000 pixels and too large, whereas
// 10000 x 10000 is allowed and fails only for its missing data. A 3 x 2 Targa of 24 bits needs 18
// bytes and gets 17. An icon height of 66 stands for 33 rows against 32 in the directory. Widths
// such as 4294967295 and 2147483648 are the ends of the unsigned and just past the signed 32-bit
// range, where a computed row size could wrap round.
INSTANTIATE_TEST_SUITE_P(
    Faults, RefusalTest,
    ::testing::Values(
        // Sizes beyond the 100-megapixel limit, as the fuzzing run found them.
        TRefusalCase{"Png62BytesClaiming60000x60000", Bytes("huge.png", [] { return TinyPng(60000, 60000); }),
                     TImageLoadError::TooLarge},
        TRefusalCase{"Bmp54ByteHeaderOf60000x60000",
                     Bytes("huge.bmp", [] { return BmpHeader(60000, 60000, 24); }),
                     TImageLoadError::TooLarge},
        TRefusalCase{"Tga146BytesOfRunLengthFor13879x12854",
                     Bytes("huge.tga", [] { return TargaHeader(10, 13879, 12854, 24) + RunLengthTail(); }),
                     TImageLoadError::TooLarge},
        TRefusalCase{"TopDownBmpOf10001x10000", Bytes("tall.bmp", [] { return BmpHeader(10001, -10000, 8); }),
                     TImageLoadError::TooLarge},
        // Within the limit, but too short for the pixels they declare.
        TRefusalCase{"BmpHeaderOf10000x10000WithoutPixels",
                     Bytes("empty.bmp", [] { return BmpHeader(10000, 10000, 8); }),
                     TImageLoadError::Truncated},
        TRefusalCase{"BmpHeaderOf2000x2000WithoutPixels",
                     Bytes("empty.bmp", [] { return BmpHeader(2000, 2000, 24); }),
                     TImageLoadError::Truncated},
        TRefusalCase{"Tga146BytesOfRunLengthFor2000x2000",
                     Bytes("short.tga", [] { return TargaHeader(10, 2000, 2000, 24) + RunLengthTail(); }),
                     TImageLoadError::Truncated},
        TRefusalCase{"TgaOneByteShortOfItsPixels",
                     Bytes("short.tga", [] { return TargaHeader(2, 3, 2, 24) + std::string(17, '\x40'); }),
                     TImageLoadError::Truncated},
        TRefusalCase{"PcxHeaderOf2000x2000WithOneRun",
                     Bytes("short.pcx", [] { return PcxHeader(2000, 2000) + "\xFF\x00"; }),
                     TImageLoadError::Truncated},
        TRefusalCase{"PgmAsciiHeaderOf2000x2000",
                     Bytes("short.pgm", [] { return std::string("P2\n2000 2000\n255\n1 2 3\n"); }),
                     TImageLoadError::Truncated},
        TRefusalCase{"BmpCutInHalf", HalfOf("half.bmp", RgbPicture, FIF_BMP), TImageLoadError::Truncated},
        TRefusalCase{"TgaCutInHalf", HalfOf("half.tga", RgbPicture, FIF_TARGA), TImageLoadError::Truncated},
        TRefusalCase{"IcoCutInHalf", HalfOf("half.ico", IconPicture, FIF_ICO), TImageLoadError::Truncated},
        TRefusalCase{"PbmRawCutInHalf", HalfOf("half.pbm", MonoPicture, FIF_PBMRAW),
                     TImageLoadError::Truncated},
        TRefusalCase{"PgmRawCutInHalf", HalfOf("half.pgm", GreyPicture, FIF_PGMRAW),
                     TImageLoadError::Truncated},
        TRefusalCase{"PpmRawCutInHalf", HalfOf("half.ppm", RgbPicture, FIF_PPMRAW),
                     TImageLoadError::Truncated},
        // Headers that FreeImage's decoders read or write past their buffers for.
        TRefusalCase{"TgaRunLengthWithFewerBytesPerRowThanAPixel",
                     Bytes("tight.tga", [] { return TargaOneRun(128 * 3 - 5); }),
                     TImageLoadError::DecodeFailed},
        TRefusalCase{"IcoOf1760BitsPerPixel", IconWith("bits.ico", 1760, 64), TImageLoadError::DecodeFailed},
        TRefusalCase{"IcoOf64BitsPerPixel", IconWith("bits.ico", 64, 64), TImageLoadError::DecodeFailed},
        TRefusalCase{"IcoOfNegativeHeight", IconWith("height.ico", 32, -64), TImageLoadError::DecodeFailed},
        TRefusalCase{"IcoOfNegativeWidth", IconSized("width.ico", -32, 64), TImageLoadError::DecodeFailed},
        TRefusalCase{"IcoOfZeroWidth", IconSized("width.ico", 0, 64), TImageLoadError::DecodeFailed},
        TRefusalCase{"IcoOfZeroHeight", IconSized("height.ico", 32, 0), TImageLoadError::DecodeFailed},
        TRefusalCase{"IcoWiderThanItsDirectoryEntry", IconSized("width.ico", 33, 64),
                     TImageLoadError::DecodeFailed},
        TRefusalCase{"IcoTallerThanItsDirectoryEntry", IconSized("height.ico", 32, 66),
                     TImageLoadError::DecodeFailed},
        TRefusalCase{
            "PbmRawOfWidth4294967295",
            Bytes("wide.pbm", [] { return std::string("P4\n4294967295 1\n") + std::string(64, '\x55'); }),
            TImageLoadError::Truncated},
        TRefusalCase{"PbmAsciiOfHeight4294967295",
                     Bytes("tall.pbm", [] { return std::string("P1\n1 4294967295\n0 1 0 1\n"); }),
                     TImageLoadError::Truncated},
        TRefusalCase{"PpmRawOfWidth2147483648",
                     Bytes("wide.ppm",
                           [] { return std::string("P6\n2147483648 1\n255\n") + std::string(64, '\x55'); }),
                     TImageLoadError::Truncated},
        TRefusalCase{
            "PgmRawOf4000x4000In100Bytes",
            Bytes("short.pgm", [] { return std::string("P5 4000 4000 255\n") + std::string(83, '\x55'); }),
            TImageLoadError::Truncated},
        TRefusalCase{"PgmRawOfLargestValue0",
                     Bytes("zero.pgm", [] { return std::string("P5 2 2 0\n") + std::string(4, '\x01'); }),
                     TImageLoadError::DecodeFailed},
        TRefusalCase{"ProgressiveJpegOf501Scans", ProgressiveScans("scans.jpg", 501),
                     TImageLoadError::DecodeFailed},
        // 24 megapixels of 45 scans: more than kMaxJpegScanPixels.
        TRefusalCase{"ProgressiveJpegOf45ScansOver6000x4000", ProgressiveScans("slow.jpg", 45, 6000, 4000),
                     TImageLoadError::DecodeFailed},
        TRefusalCase{"TiffWithoutSamplesPerPixel", Bytes("grey.tif", [] { return TiffBytes(false, 1, {}); }),
                     TImageLoadError::DecodeFailed},
        TRefusalCase{"TiffBigEndianWithoutSamplesPerPixel",
                     Bytes("grey.tif", [] { return TiffBytes(true, 3, {}); }), TImageLoadError::DecodeFailed},
        TRefusalCase{"TiffWithoutSamplesPerPixelDirectoryAfter5000Bytes",
                     Bytes("grey.tif", [] { return TiffBytes(false, 1, {}, 5000); }),
                     TImageLoadError::DecodeFailed},
        TRefusalCase{"PcxOfThreePlanesWithRowsOneByteShort",
                     Bytes("planes.pcx", [] { return PcxPlanes(100, 3, 99); }),
                     TImageLoadError::DecodeFailed},
        TRefusalCase{"BmpOfZeroWidth",
                     Bytes("zero.bmp", [] { return BmpHeader(0, 2, 24) + std::string(64, '\x33'); }),
                     TImageLoadError::DecodeFailed},
        // Formats the open dialog does not offer, whatever the file is called.
        TRefusalCase{"GifNamedPng", Saved("gif.png", PalettePicture, FIF_GIF), TImageLoadError::UnknownFormat,
                     FIF_GIF},
        TRefusalCase{"PsdNamedTif", Bytes("psd.tif", PsdHeader), TImageLoadError::UnknownFormat, FIF_PSD},
        TRefusalCase{"JngNamedTga", Saved("jng.tga", RgbPicture, FIF_JNG), TImageLoadError::UnknownFormat,
                     FIF_JNG},
        TRefusalCase{"PictNamedPng", Bytes("pict.png", PictHeader), TImageLoadError::UnknownFormat, FIF_PICT},
        TRefusalCase{"Exr", Saved("pic.exr", FloatPicture, FIF_EXR), TImageLoadError::UnknownFormat, FIF_EXR},
        TRefusalCase{"Hdr", Saved("pic.hdr", FloatPicture, FIF_HDR), TImageLoadError::UnknownFormat, FIF_HDR},
        TRefusalCase{"Sgi", Bytes("pic.sgi", SgiHeader), TImageLoadError::UnknownFormat, FIF_SGI},
        TRefusalCase{"CutKnownOnlyByItsExtension", Bytes("pic.cut", [] { return std::string(64, '\x01'); }),
                     TImageLoadError::UnknownFormat},
        // Not a file to read.
        TRefusalCase{"Folder", [](const TSandbox& box) { return box.Path() + "."; },
                     TImageLoadError::Unreadable},
        TRefusalCase{"DanglingLink",
                     [](const TSandbox& box) {
                       // The link exists while its target was never made, so the path can be found
                       // in the folder but not opened.
                       const std::string link = box.File("link.png");
                       // gtest's fatal checks need a function returning void, so a failure to set
                       // up the case is thrown; gtest then reports it as a failed test.
                       if (::symlink(box.File("gone.png").c_str(), link.c_str()) != 0)
                         throw std::runtime_error("no link");
                       return link;
                     },
                     TImageLoadError::Unreadable}),
    CaseName);

// The counterpart of the refused 501 scans: 500 is still accepted. Its picture is small, so the
// limit on scans times pixels does not come into play.
TEST(LoadImageFile, ProgressiveJpegOf500ScansOpens) {
  TSandbox box;
  const TLoadedImage image = LoadImageFile(ProgressiveScans("scans.jpg", 500)(box));
  EXPECT_EQ(64, image.Bitmap.Width());
  EXPECT_EQ(48, image.Bitmap.Height());
}

// ----- EXIF blocks that FreeImage's reader runs past ---------------------------------------------

struct TExifCase {
  const char* Name;
  // Called twice when the block is kept, once for writing and once for comparing, so it has to
  // give the same bytes each time.
  std::function<std::string()> Tiff;  // the TIFF structure of the block
  bool Kept;                          // a sound block goes with the picture; a damaged one is dropped
};

void PrintTo(const TExifCase& c, std::ostream* os) { *os << c.Name; }

class ExifBlockTest : public ::testing::TestWithParam<TExifCase> {};

// Damage in the EXIF block must not cost the user the picture: it opens at its full size in each
// case, and only the block is missing from the metadata when it is not sound.
TEST_P(ExifBlockTest, PictureOpensWithOnlyASoundBlock) {
  TSandbox box;
  const std::string plain =
      FileBytes(SavePicture(SamplePhoto(40, 30).get(), FIF_JPEG, box.File("plain.jpg"), 90));
  const std::string path = box.Write("exif.jpg", WithExifBlock(plain, GetParam().Tiff()));
  const TLoadedImage image = LoadImageFile(path);
  EXPECT_EQ(40, image.Bitmap.Width());
  EXPECT_EQ(30, image.Bitmap.Height());
  EXPECT_EQ(GetParam().Kept, !image.Metadata.Exif.empty());
  if (GetParam().Kept) {
    // A kept block is compared byte for byte, including its six-byte prefix. The length is given
    // because that prefix ends in two zero bytes.
    EXPECT_EQ(std::string("Exif\0\0", 6) + GetParam().Tiff(), image.Metadata.Exif);
  }
}

// The numbers by which TIFF names its value types: text of one byte per character, 16-bit and
// 32-bit unsigned integers.
constexpr uint16_t kAscii = 2, kShort = 3, kLong = 4;
// Tags whose value is not data but the offset of a further directory, counted from the start of
// the TIFF structure.
constexpr uint16_t kExifIfdTag = 0x8769, kGpsIfdTag = 0x8825, kInteropIfdTag = 0xA005;

// An IFD0 naming a sub-directory of tag at offset 26 (right after it), which holds entries.
std::string WithSubDirectory(uint16_t tag, const std::vector<TExifEntry>& entries, uint32_t next = 0) {
  // Builds a complete structure and drops its 8-byte header, which leaves the bare directory.
  // Offsets among the entries are not adjusted, so callers must give them as they apply in the
  // outer block.
  const std::string sub = ExifTiff(entries, next).substr(8);
  // One entry makes the first directory 2 + 12 + 4 = 18 bytes long; after the 8-byte header the
  // next free byte is 26.
  return ExifTiff({{tag, kLong, 1, 26}}, 0, sub);
}

// IFD0 without entries, then IFD1 naming a thumbnail of `bytes` bytes stored after it (at 44).
std::string WithThumbnail(const std::string& thumbnail, uint32_t bytes) {
  // The empty first directory takes 2 + 4 bytes and ends at 14, where this one starts. Its two
  // entries need 2 + 24 + 4 = 30 bytes, which puts the thumbnail at 44. The stated length is
  // passed separately so that it can disagree with the bytes present.
  const std::string ifd1 = ExifTiff({{0x0201, kLong, 1, 44}, {0x0202, kLong, 1, bytes}}).substr(8);
  return ExifTiff({}, 14, ifd1 + thumbnail);
}

// The sound blocks come first, in growing complexity; each later one breaks a single rule, such as
// an offset past the end, a loop or an entry count too high. That way a failing case points at the
// check concerned.
INSTANTIATE_TEST_SUITE_P(
    Exif, ExifBlockTest,
    ::testing::Values(
        TExifCase{"Orientation",
                  [] {
                    return ExifTiff({{0x0112, kShort, 1, 1}});
                  },
                  true},
        TExifCase{"TextStoredAfterTheDirectory",
                  [] {
                    // Six characters do not fit the entry's four-byte value field, so the entry
                    // holds an offset instead: 26, right behind the only directory.
                    return ExifTiff({{0x010F, kAscii, 6, 26}}, 0, std::string("Maker\0", 6));
                  },
                  true},
        TExifCase{"ExifGpsAndInteropDirectories",
                  [] {
                    // IFD0 takes bytes 8 to 38, then come the EXIF, interoperability and GPS ones.
                    const std::string exif = ExifTiff({{kInteropIfdTag, kLong, 1, 56}}).substr(8);
                    // Each one-entry directory is 18 bytes long, so this one lies at 38 + 18 = 56
                    // and the next at 74, the offsets that the entries name. Its four characters
                    // fit the value field, and no further data is needed.
                    const std::string interop = ExifTiff({{0x0001, kAscii, 4, 0x00383952}}).substr(8);
                    const std::string gps = ExifTiff({{0x0000, 1, 4, 0x00000202}}).substr(8);
                    return ExifTiff({{kExifIfdTag, kLong, 1, 38}, {kGpsIfdTag, kLong, 1, 74}}, 0,
                                    exif + interop + gps);
                  },
                  true},
        TExifCase{"Thumbnail", [] { return WithThumbnail("\xFF\xD8\xFF\xD9", 4); }, true},
        TExifCase{"ThumbnailRunningPastTheBlock", [] { return WithThumbnail("\xFF\xD8\xFF\xD9", 400); },
                  false},
        TExifCase{"ThumbnailWithAnExifBlockEndingAfterItsTiffHeader",
                  [] {
                    // The thumbnail is a JPEG with a block of its own, cut to the bare 8-byte
                    // header. The outer block is sound in itself, so this case fails only if the
                    // check goes on into the thumbnail.
                    const std::string thumbnail =
                        WithExifBlock("\xFF\xD8\xFF\xD9", ExifTiff({}).substr(0, 8));
                    return WithThumbnail(thumbnail, uint32_t(thumbnail.size()));
                  },
                  false},
        TExifCase{"ClaimingMoreEntriesThanItHolds",
                  [] {
                    // The count says 300 entries, which would take 3600 bytes, while the block
                    // holds one.
                    return ExifTiff({{0x0112, kShort, 1, 1}}, 0, {}, 300);
                  },
                  false},
        TExifCase{"EndingRightAfterItsTiffHeader", [] { return ExifTiff({}).substr(0, 8); }, false},
        TExifCase{"EndingWithinItsFirstDirectory",
                  [] {
                    // Leaves the 8-byte header, the 2-byte count and 10 of the 12 bytes of the
                    // entry.
                    return ExifTiff({{0x0112, kShort, 1, 1}}).substr(0, 20);
                  },
                  false},
        TExifCase{"FirstDirectoryBeyondTheBlock",
                  [] {
                    std::string tiff = ExifTiff({{0x0112, kShort, 1, 1}});
                    // Byte 4 is the low byte of the offset of the first directory, so 8 becomes
                    // 240 in a block of 26 bytes.
                    tiff[4] = char(0xF0);
                    return tiff;
                  },
                  false},
        TExifCase{"NextDirectoryIsItself",
                  [] {
                    // The first directory lies at 8, so following the chain from it would never
                    // end.
                    return ExifTiff({{0x0112, kShort, 1, 1}}, 8);
                  },
                  false},
        TExifCase{"ExifDirectoryIsIfd0",
                  [] {
                    // The offset is in range and leads to a well-formed directory, so a mere
                    // bounds check would let it pass; it has to be seen that this directory was
                    // visited before.
                    return ExifTiff({{kExifIfdTag, kLong, 1, 8}});
                  },
                  false},
        TExifCase{"GpsDirectoryBeyondTheBlock",
                  [] {
                    return ExifTiff({{kGpsIfdTag, kLong, 1, 5000}});
                  },
                  false},
        TExifCase{"InteropDirectoryClaimingMoreEntries",
                  [] {
                    std::string tiff = WithSubDirectory(kInteropIfdTag, {{0x0001, kAscii, 4, 0x00383952}});
                    // Byte 26 is the low byte of the sub-directory's entry count, which rises from
                    // 1 to 64 while the data stays the same.
                    tiff[26] = char(0x40);
                    return tiff;
                  },
                  false},
        TExifCase{"ExifDirectoryLoopingBackToIt",
                  [] {
                    // The sub-directory is itself at 26, so the loop closes one level below the
                    // first directory.
                    return WithSubDirectory(kExifIfdTag, {{kInteropIfdTag, kLong, 1, 26}});
                  },
                  false},
        TExifCase{"TextRunningPastTheBlock",
                  [] {
                    // The text claims the bytes from 26 to 126, but five follow.
                    return ExifTiff({{0x010F, kAscii, 100, 26}}, 0, "Maker");
                  },
                  false},
        TExifCase{"ValueSizeOverflowing32Bits",
                  [] {
                    // 0x40000001 values of 4 bytes are 0x100000004 bytes. Cut to 32 bits that is
                    // 4, which would seem to fit the entry itself, so the size has to be computed
                    // in a wider type.
                    return ExifTiff({{0x010F, kLong, 0x40000001, 26}});
                  },
                  false},
        TExifCase{"UnknownValueType",
                  [] {
                    // Without a known type the size of a value cannot be told, so whether it lies
                    // within the block cannot be checked either.
                    return ExifTiff({{0x010F, 99, 1000, 26}});
                  },
                  false}),
    CaseName);

// The decoder passes over stray bytes, 0xFF 0x00 and markers it does not know (reading no length
// for them) before it reads the next segment: a damaged block there is dropped all the same.
TEST(ExifBlock, DamagedBlockAfterWhatTheDecoderPassesOverIsDropped) {
  TSandbox box;
  const std::string plain =
      FileBytes(SavePicture(SamplePhoto(40, 30).get(), FIF_JPEG, box.File("plain.jpg"), 90));
  const std::string damaged = WithExifBlock(plain, ExifTiff({{0x0112, kShort, 1, 1}}, 0, {}, 300));
  // The literals holding zero bytes are given their length, as they would otherwise end at the
  // first one. In the last case the length field says 0, less than the two bytes it occupies
  // itself.
  const struct {
    const char* Name;
    std::string Before;
  } cases[] = {{"stray-bytes", "\x12\x34"},
               {"stuffed-zero", std::string("\xFF\x00", 2)},
               {"unknown-marker", "\xFF\xDF"},
               {"reserved-marker-and-a-stray-byte", "\xFF\x02\x10"},
               {"comment-of-length-0", std::string("\xFF\xFE\x00\x00", 4)}};
  for (const auto& c : cases) {
    std::string jpeg = damaged;
    jpeg.insert(2, c.Before);  // after the start marker, before the block
    const TLoadedImage image = LoadImageFile(box.Write(std::string(c.Name) + ".jpg", jpeg));
    EXPECT_EQ(40, image.Bitmap.Width()) << c.Name;
    // The picture opening is not enough: if the search for blocks stopped at the inserted bytes,
    // the damaged block behind them would still reach the metadata.
    EXPECT_TRUE(image.Metadata.Exif.empty()) << c.Name;
  }
}

// A picture of several scans is read to its end before FreeImage reads the blocks libjpeg kept, so
// a block between scans is read as one before them.
TEST(ExifBlock, DamagedBlockBetweenScansIsDropped) {
  TSandbox box;
  const std::string progressive = FileBytes(
      SavePicture(SamplePhoto(40, 30).get(), FIF_JPEG, box.File("whole.jpg"), JPEG_PROGRESSIVE | 90));
  // The inner search finds the first start-of-scan marker, and the outer one goes on two bytes
  // after it. A progressive JPEG has several scans, so a second marker is expected.
  const size_t secondScan = progressive.find("\xFF\xDA", progressive.find("\xFF\xDA") + 2);
  // Inserting at npos would throw, so the test ends here if there is no second scan.
  ASSERT_NE(std::string::npos, secondScan);
  // Wraps the block around a bare start marker and cuts those two bytes off again, which leaves
  // just the segment to insert.
  const std::string block =
      WithExifBlock("\xFF\xD8", ExifTiff({{0x0112, kShort, 1, 1}}, 0, {}, 300)).substr(2);
  std::string jpeg = progressive;
  jpeg.insert(secondScan, block);
  const TLoadedImage image = LoadImageFile(box.Write("between.jpg", jpeg));
  EXPECT_EQ(40, image.Bitmap.Width());
  EXPECT_TRUE(image.Metadata.Exif.empty());
}

// The whole message is compared, so a change of its wording has to be made here too. The size is
// known although nothing was decoded, because it is read from the header first.
TEST(LoadImageFile, TooLargeNamesTheSizeAndTheLimit) {
  TSandbox box;
  const std::string path = box.Write("huge.png", TinyPng(60000, 60000));
  try {
    LoadImageFile(path);
    FAIL() << "no error";
  } catch (const EImageLoad& e) {
    EXPECT_EQ("The picture in the file \"" + path +
                  "\" has 60000 x 60000 pixels; pictures of more than 100 megapixels cannot be opened.",
              std::string(e.what()));
    EXPECT_EQ(60000u, e.WidthOrig());
    EXPECT_EQ(60000u, e.HeightOrig());
  }
}

// Headers that FreeImage reads without checking that the file held them: refused before it is
// called, so no size is known.
TEST(LoadImageFile, FileEndingWithinItsHeaderIsRefusedUnread) {
  // Each file is cut at a different part of its header. The size stays 0 in the error, which sets
  // these cases apart from files that are refused after their header was read.
  TSandbox box;
  const std::string icon = FileBytes(SavePicture(IconPicture().get(), FIF_ICO, box.File("whole.ico")));
  std::string colourMapped = TargaHeader(9, 3, 2, 8);
  colourMapped[1] = 1;                                // colour map present
  // The map would take 200 * 3 = 600 bytes, of which the file below holds 100.
  colourMapped[5] = char(200), colourMapped[7] = 24;  // 200 entries of 3 bytes
  // The first name holds 14 of the 18 header bytes of a Targa. The icon directory needs 6 + 16 =
  // 22 bytes and gets 9; in the last file it is complete, but 39 of the 40 bytes of the bitmap
  // header follow.
  const struct {
    std::string Name, Content;
  } cases[] = {
      {"header-14-bytes.tga", TargaHeader(2, 3, 2, 24).substr(0, 14)},
      {"colour-map-past-the-end.tga", colourMapped + std::string(100, '\0')},
      {"directory-9-bytes.ico", std::string("\0\0\1\0\x10\x10\t\0\0", 9)},
      {"bitmap-header-cut.ico", icon.substr(0, 22 + 39)},  // the first image follows the directory
  };
  for (const auto& c : cases) {
    const std::string path = box.Write(c.Name, c.Content);
    try {
      LoadImageFile(path);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EImageLoad& e) {
      EXPECT_EQ(TImageLoadError::Truncated, e.Kind()) << c.Name;
      EXPECT_EQ("The file \"" + path + "\" ends within its header; it may be damaged or cut off.",
                std::string(e.what()));
      EXPECT_EQ(0u, e.WidthOrig()) << c.Name;
    }
  }
}

// Sets the memory ceiling for one test.
class TMemoryCeiling {
 public:
  // A scoped object, so the ceiling is lifted again however the test ends, including an early
  // return from a fatal check or an exception.
  explicit TMemoryCeiling(uint64_t bytes) { SetImageMemoryCeiling(bytes); }
  // Goes back to the machine's own figure and not to the value set before. Two of these must
  // therefore not overlap, as the end of the inner one would also lift the outer one.
  ~TMemoryCeiling() { SetImageMemoryCeiling(std::nullopt); }
};

TEST(LoadImageFile, PictureAboveTheMemoryCeilingIsRefused) {
  TSandbox box;
  const std::string path = SavePicture(RgbPicture().get(), FIF_PNG, box.File("pic.png"));  // 37 x 23
  {
    // 37 * 23 * 4 = 3404 bytes, exactly what the bitmap takes: the ceiling itself is still
    // allowed. The block ends before the next ceiling is set.
    TMemoryCeiling ceiling(37 * 23 * 4);
    EXPECT_EQ(37, LoadImageFile(path).Bitmap.Width());
  }
  // One byte less is enough to refuse the picture.
  TMemoryCeiling ceiling(37 * 23 * 4 - 1);
  try {
    LoadImageFile(path);
    FAIL() << "no error";
  } catch (const EImageLoad& e) {
    EXPECT_EQ(TImageLoadError::OutOfMemory, e.Kind());
    // The need is rounded up and the ceiling down: 3404 bytes read as 1 MB and 3403 as 0 MB.
    // Rounded alike, the two figures would be equal and the message would make no sense.
    EXPECT_EQ("Not enough memory to open the file \"" + path +
                  "\": its 37 x 23 pixels take 1 MB, and no more than 0 MB can be had.",
              std::string(e.what()));
    EXPECT_EQ(37u, e.WidthOrig());
    EXPECT_EQ(23u, e.HeightOrig());
  }
}

TEST(ImageMemoryCeiling, MachineFigureUnlessSet) {
  {
    TMemoryCeiling ceiling(12345);
    EXPECT_EQ(12345u, ImageMemoryCeiling());
  }
  // The figure depends on the machine, so only a low bound of 16 MiB is checked. It also shows
  // that the 12345 set above is gone.
  EXPECT_GT(ImageMemoryCeiling(), uint64_t(16) << 20);
}

// ----- every offered format --------------------------------------------------------------------

struct TFormatCase {
  const char* Name;
  std::function<std::string(const TSandbox&)> Write;
};

void PrintTo(const TFormatCase& c, std::ostream* os) { *os << c.Name; }

// A 3 x 2 run-length PCX with a 256-colour palette in which colour i is (i, 2i, 3i).
std::string Pcx3x2() {
  // Colour 7 becomes (7, 14, 21). From i = 86 on, 3i no longer fits a byte and wraps, which is
  // harmless as the picture uses only the first few colours.
  std::string palette;
  for (int i = 0; i < 256; ++i) palette += {char(i), char(2 * i), char(3 * i)};
  // Rows of 4 bytes (even); the second row is one run of 4 times colour 7.
  return PcxHeader(3, 2) + std::string("\x01\x02\x03\x00", 4) + std::string("\xC4\x07", 2) + "\x0C" + palette;
}

// A 4 x 2 run-length BMP of two colours (FreeImage does not read its own run-length BMPs back).
// endAtOnce: nothing but the end-of-bitmap code, which leaves every pixel at colour 0.
std::string RunLengthBmp(bool endAtOnce) {
  // Two palette entries of four bytes each, in the order blue, green, red and an unused byte.
  const std::string palette("\x10\x20\x30\x00\x40\x50\x60\x00", 8);
  // Read in pairs: four pixels of colour 1, end of line, two of colour 0, two of colour 1, end of
  // bitmap. Rows are stored bottom-up, so the single-coloured row is the lower one.
  const std::string rows =
      endAtOnce ? std::string("\x00\x01", 2) : std::string("\x04\x01\x00\x00\x02\x00\x02\x01\x00\x01", 10);
  return BmpHeader(4, 2, 8, 1, 2) + palette + rows;
}

class OfferedFormatTest : public ::testing::TestWithParam<TFormatCase> {};

// The checks before decoding refuse none of the files that FreeImage writes in full.
TEST_P(OfferedFormatTest, OpensLikeThePlainFreeImagePath) {
  // The expected side is the reference loader reading the same file, so no colours have to be
  // written down for each format.
  TSandbox box;
  const std::string path = GetParam().Write(box);
  TLoadedImage expected = LoadImageFileReference(path);
  TLoadedImage actual = LoadImageFile(path);
  ExpectSameBitmap(expected.Bitmap, actual.Bitmap);
}

// Some of these are the accepted neighbours of refused files: a Targa with exactly its 18 bytes of
// pixels, a run-length one with three bytes per row, a PCX with rows of 100 bytes for 100 pixels,
// and a TIFF that states its samples per pixel. A check made too strict would fail here.
INSTANTIATE_TEST_SUITE_P(
    Formats, OfferedFormatTest,
    ::testing::Values(
        TFormatCase{"Bmp24", Saved("pic.bmp", RgbPicture, FIF_BMP)},
        TFormatCase{"Bmp8RunLength", Bytes("pic.bmp", [] { return RunLengthBmp(false); })},
        TFormatCase{"Bmp8RunLengthEndingAtOnce", Bytes("pic.bmp", [] { return RunLengthBmp(true); })},
        TFormatCase{"Ico", Saved("pic.ico", IconPicture, FIF_ICO)},
        TFormatCase{"Jpeg", Saved("pic.jpg", RgbPicture, FIF_JPEG)},
        TFormatCase{"PbmAscii", Saved("pic.pbm", MonoPicture, FIF_PBM, PNM_SAVE_ASCII)},
        TFormatCase{"PbmRaw", Saved("pic.pbm", MonoPicture, FIF_PBMRAW)},
        TFormatCase{"Pcx", Bytes("pic.pcx", Pcx3x2)},
        TFormatCase{"PgmAscii", Saved("pic.pgm", GreyPicture, FIF_PGM, PNM_SAVE_ASCII)},
        TFormatCase{"PgmRaw", Saved("pic.pgm", GreyPicture, FIF_PGMRAW)},
        TFormatCase{"Png", Saved("pic.png", RgbPicture, FIF_PNG)},
        TFormatCase{"PpmAscii", Saved("pic.ppm", RgbPicture, FIF_PPM, PNM_SAVE_ASCII)},
        TFormatCase{"PpmRaw", Saved("pic.ppm", RgbPicture, FIF_PPMRAW)},
        TFormatCase{"TgaPlain", Saved("pic.tga", RgbPicture, FIF_TARGA)},
        TFormatCase{"TgaRunLength", Saved("pic.tga", RgbPicture, FIF_TARGA, TARGA_SAVE_RLE)},
        TFormatCase{"TgaExactlyItsPixels",
                    Bytes("pic.tga", [] { return TargaHeader(2, 3, 2, 24) + std::string(18, '\x40'); })},
        TFormatCase{"TgaRunLengthWithThreeBytesPerRow",
                    Bytes("pic.tga", [] { return TargaOneRun(128 * 3 - 4); })},
        TFormatCase{"PcxOfThreePlanes", Bytes("pic.pcx", [] { return PcxPlanes(100, 3, 100); })},
        TFormatCase{"Tiff", Saved("pic.tif", RgbPicture, FIF_TIFF)},
        TFormatCase{"TiffBigEndianStatingSamplesPerPixel",
                    Bytes("pic.tif", [] { return TiffBytes(true, 1, 1, 5000); })}),
    CaseName);

// Follows indices through the palette: the first row holds 1, 2, 3 and a filler byte, so x = 2
// gives colour 3, (3, 6, 9). The second row is a run of colour 7 whose fourth pixel is filler too.
TEST(LoadImageFile, PcxColoursFromItsPalette) {
  TSandbox box;
  TLoadedImage image = LoadImageFile(box.Write("pic.pcx", Pcx3x2()));
  ASSERT_EQ(3, image.Bitmap.Width());
  ASSERT_EQ(2, image.Bitmap.Height());
  EXPECT_EQ(Color32(1, 2, 3), image.Bitmap.Pixel(0, 0));
  EXPECT_EQ(Color32(3, 6, 9), image.Bitmap.Pixel(2, 0));
  EXPECT_EQ(Color32(7, 14, 21), image.Bitmap.Pixel(1, 1));
}

// ----- 16-bit samples --------------------------------------------------------------------------

struct TDeepCase {
  const char* Name;
  // Selects both the layout of the samples written and the way the expected colours are worked
  // out.
  FREE_IMAGE_TYPE Type;
  FREE_IMAGE_FORMAT Format;
  const char* File;
};

void PrintTo(const TDeepCase& c, std::ostream* os) { *os << c.Name; }

class SixteenBitTest : public ::testing::TestWithParam<TDeepCase> {};

// Samples in a narrow range, so that a conversion stretching the picture's own range to 0-255
// would show; each is rounded to the nearest 8-bit level (0x12FF to 19, 0x00FF to 1, where
// keeping the high byte gives 18 and 0).
TEST_P(SixteenBitTest, RoundsEverySampleToTheNearestLevel) {
  const TDeepCase& c = GetParam();
  // One row, so the bottom-up order of FreeImage does not matter.
  TFreeImageBitmap dib(FreeImage_AllocateT(c.Type, 3, 1));
  BYTE* line = FreeImage_GetScanLine(dib.get(), 0);
  // All three lie in the lower part of the range. 0x1000 is 4096 / 257 = 15.9, so level 16;
  // stretched to the picture's own range it would come out as 0.
  const uint16_t grey[3] = {0x1000, 0x12FF, 0x2001};
  const FIRGBA16 colour[3] = {
      {0x1234, 0x18FF, 0x2001, 0xFFFF}, {0xFFFF, 0x0000, 0x8080, 0x7FFF}, {0x00FF, 0x0100, 0x4000, 0x0000}};
  // 65535 / 255 is 257, so a level is v / 257 rounded: 0x12FF is 4863, and 4863 / 257 = 18.92
  // gives 19.
  const auto level = [](uint16_t v) { return uint8_t(std::lround(v * 255.0 / 65535.0)); };
  TColor32 expected[3];
  for (int x = 0; x < 3; ++x) {
    // A grey sample is repeated in the three colour channels of the result.
    if (c.Type == FIT_UINT16) {
      reinterpret_cast<uint16_t*>(line)[x] = grey[x];
      expected[x] = Color32(level(grey[x]), level(grey[x]), level(grey[x]));
    } else if (c.Type == FIT_RGB16) {
      // The alpha of the table is left out here, and the expected colour is built without one.
      reinterpret_cast<FIRGB16*>(line)[x] = {colour[x].red, colour[x].green, colour[x].blue};
      expected[x] = Color32(level(colour[x].red), level(colour[x].green), level(colour[x].blue));
    } else {
      // Alpha follows the same rounding as the colours: 0x7FFF gives 127.498, so 127.
      reinterpret_cast<FIRGBA16*>(line)[x] = colour[x];
      expected[x] = Color32(level(colour[x].red), level(colour[x].green), level(colour[x].blue),
                            level(colour[x].alpha));
    }
  }
  // Guards the test's own formula, since the expected values would otherwise be no better than a
  // mistake made in it.
  EXPECT_EQ(level(0x12FF), 19);
  TSandbox box;
  TLoadedImage image = LoadImageFile(SavePicture(dib.get(), c.Format, box.File(c.File)));
  ASSERT_EQ(3, image.Bitmap.Width());
  ASSERT_EQ(1, image.Bitmap.Height());
  for (int x = 0; x < 3; ++x) EXPECT_EQ(expected[x], image.Bitmap.Pixel(x, 0)) << "x " << x;
}

INSTANTIATE_TEST_SUITE_P(Deep, SixteenBitTest,
                         ::testing::Values(TDeepCase{"GreyPng", FIT_UINT16, FIF_PNG, "grey.png"},
                                           TDeepCase{"GreyTiff", FIT_UINT16, FIF_TIFF, "grey.tif"},
                                           TDeepCase{"GreyPgm", FIT_UINT16, FIF_PGMRAW, "grey.pgm"},
                                           TDeepCase{"RgbPng", FIT_RGB16, FIF_PNG, "rgb.png"},
                                           TDeepCase{"RgbTiff", FIT_RGB16, FIF_TIFF, "rgb.tif"},
                                           TDeepCase{"RgbPpm", FIT_RGB16, FIF_PPMRAW, "rgb.ppm"},
                                           TDeepCase{"RgbaPng", FIT_RGBA16, FIF_PNG, "rgba.png"},
                                           TDeepCase{"RgbaTiff", FIT_RGBA16, FIF_TIFF, "rgba.tif"}),
                         CaseName);

// TIFF itself is an offered format, so the error is a failed decoding and not an unknown format,
// as it is for the same picture saved as EXR or HDR.
TEST(LoadImageFile, FloatingPointTiffIsRefused) {
  TSandbox box;
  EXPECT_EQ(TImageLoadError::DecodeFailed,
            ErrorOf(SavePicture(FloatPicture().get(), FIF_TIFF, box.File("float.tif"))));
}

// ----- file facts ------------------------------------------------------------------------------

TEST(ReadImageFileFacts, SizeInKilobytesRoundedHalfToEven) {
  TSandbox box;
  // Each size is a tie: 1.5 and 2.5 KB both give 2, 0.5 gives 0 and 3.5 gives 4. Rounding halves
  // up would give 3 for 2560 bytes.
  for (auto [bytes, kb] : {std::pair<size_t, uint64_t>{1536, 2}, {2560, 2}, {512, 0}, {3584, 4}}) {
    TImageFileFacts facts = ReadImageFileFacts(box.Write("f.bin", std::string(bytes, 'x')));
    EXPECT_EQ(kb, facts.SizeKB) << bytes << " bytes";
    // The name comes without its folder.
    EXPECT_EQ("f.bin", facts.Name);
    EXPECT_TRUE(facts.ModifiedTime.has_value());
  }
  // A missing file is no error here: its name is still given, with no time and a size of 0.
  TImageFileFacts missing = ReadImageFileFacts(box.File("gone.tga"));
  EXPECT_EQ("gone.tga", missing.Name);
  EXPECT_FALSE(missing.ModifiedTime.has_value());
  EXPECT_EQ(0u, missing.SizeKB);
}

}  // namespace

// ----- the full-size picture ---------------------------------------------------------------------

// The Photo is the full-size decoding (as LoadImageFileAsStored gives it, upright), of every kind
// of source the working picture is reduced from; a picture kept at its size has none.
TEST(LoadImageFile, PhotoIsTheFullSizePictureTheWorkingOneWasReducedFrom) {
  TSandbox box;
  const std::string big = SavePicture(Gradient(1500, 1000).get(), FIF_BMP, box.File("big.bmp"));
  // Comes before the object below, which asks for the photo as long as it lives.
  EXPECT_FALSE(LoadImageFile(big).Photo);  // not unless asked for
  TKeepPhoto keep;
  const std::string jpeg = SavePicture(SamplePhoto(2001, 1203).get(), FIF_JPEG, box.File("photo.jpg"), 90);
  const std::string grey =
      SavePicture(TFreeImageBitmap(FreeImage_ConvertToGreyscale(Gradient(1300, 900).get())).get(), FIF_PNG,
                  box.File("grey.png"));
  const std::string plain =
      FileBytes(SavePicture(SamplePhoto(1500, 1100).get(), FIF_JPEG, box.File("plain.jpg"), 90));
  const std::string rotated = box.Write("rotated.jpg", WithOrientation(plain, 6));
  // The three take different ways through the loader: colour rows, a grey picture, and one turned
  // by its orientation tag.
  for (const std::string& path : {jpeg, grey, rotated}) {
    const TLoadedImage image = LoadImageFile(path);
    // Fatal, because the photo is dereferenced next.
    ASSERT_TRUE(image.Photo) << path;
    EXPECT_EQ(int(image.WidthOrig), image.Photo->Width());
    EXPECT_EQ(int(image.HeightOrig), image.Photo->Height());
    ExpectSameBitmap(LoadImageFileAsStored(path).Bitmap, *image.Photo);
  }
  // Stored as 1500 x 1100, so a width of 1100 shows that the photo is turned just like the working
  // picture.
  EXPECT_EQ(1100, LoadImageFile(rotated).Photo->Width());

  const std::string small = SavePicture(SamplePhoto(800, 600).get(), FIF_JPEG, box.File("small.jpg"), 90);
  const std::string exact = SavePicture(Gradient(1024, 700).get(), FIF_BMP, box.File("exact.bmp"));
  // Neither picture is reduced, 1024 columns being the working width itself, so the bitmap already
  // is the full-size picture and a second copy would only cost memory.
  EXPECT_FALSE(LoadImageFile(small).Photo);
  EXPECT_FALSE(LoadImageFile(exact).Photo);
  // This load gives the full size as its bitmap, so it sets no photo although one is asked for.
  EXPECT_FALSE(LoadImageFileAsStored(jpeg).Photo);
}

// Kept only when it fits beside what opening needs (the same again); else the picture opens
// without it. A JPEG decoded row by row keeps it by the same rule as a picture decoded whole.
TEST(LoadImageFile, PhotoOnlyWhereItFitsUnderTheMemoryCeiling) {
  const struct {
    const char* Name;
    std::function<std::string(TSandbox&)> Write;
  } cases[] = {
      {"decoded whole (BMP)",
       [](TSandbox& box) { return SavePicture(Gradient(1500, 1000).get(), FIF_BMP, box.File("pic.bmp")); }},
      {"decoded row by row (JPEG)",
       [](TSandbox& box) { return box.Write("pic.jpg", JpegBytes(SamplePhoto(1500, 1000).get())); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSandbox box;
    TKeepPhoto keep;
    const std::string path = c.Write(box);
    // The photo in 32-bit pixels takes 6,000,000 bytes. With the same again for opening, the limit
    // lies at 12,000,000, which the two ceilings below meet exactly and miss by one byte.
    const uint64_t bytes = 1500 * 1000 * 4;
    {
      TMemoryCeiling ceiling(2 * bytes);
      EXPECT_TRUE(LoadImageFile(path).Photo);
    }
    TMemoryCeiling ceiling(2 * bytes - 1);
    const TLoadedImage image = LoadImageFile(path);
    // Too little memory for the photo is not an error: the working picture must still come out in
    // full size and with the same pixels.
    EXPECT_FALSE(image.Photo);
    EXPECT_EQ(1024, image.Bitmap.Width());
    ExpectSameBitmap(LoadImageFileReference(path).Bitmap, image.Bitmap);
  }
}

// ----- JPEGs decoded row by row ------------------------------------------------------------------

namespace {

struct TStreamCase {
  const char* Name;
  int W, H;
  TJpegLayout Layout;
  // The file made from the JPEG's bytes; the plain path decodes it, or plain when given (the file
  // as the loader decodes it, for a damaged EXIF block that it cuts out).
  std::function<std::string(const std::string& jpeg)> File = [](const std::string& jpeg) { return jpeg; };
  // Left empty in most cases. An empty std::function tests as false, and the file under test is
  // then its own reference.
  std::function<std::string(const std::string& jpeg)> Plain = {};
};

void PrintTo(const TStreamCase& c, std::ostream* os) { *os << c.Name; }

class JpegRowsTest : public ::testing::TestWithParam<TStreamCase> {};

// The whole picture as ReadImageRowsFromFd hands it on, checking that every row comes once, in
// order, after Start.
TLoadedImage RowsOf(const std::string& path) {
  // The checks within the callbacks guard the copying: a fatal one leaves just the callback, so
  // "next" stays behind and the count at the end fails as well.
  TLoadedImage image;
  uint32_t next = 0;
  bool started = false;
  TImageRowsReceiver receiver;
  // The bitmap gets its size here, so this has to come before the first rows, which are copied
  // straight into it.
  receiver.Start = [&](uint32_t w, uint32_t h, const TImageMetadata& metadata) {
    EXPECT_FALSE(started);
    started = true;
    image.Bitmap.SetSize(int(w), int(h));
    image.Metadata = metadata;
  };
  receiver.Rows = [&](uint32_t first, uint32_t count, const TColor32* rows) {
    ASSERT_TRUE(started);
    // Rows may come in blocks of varying size, but each block has to start where the last one
    // ended. That rules out gaps, repeats and a wrong order.
    ASSERT_EQ(next, first);
    // Keeps the copy below within the bitmap if more rows arrive than were announced.
    ASSERT_LE(first + count, uint32_t(image.Bitmap.Height()));
    std::memcpy(image.Bitmap.ScanLine(int(first)), rows, size_t(count) * image.Bitmap.Width() * 4);
    next += count;
  };
  const TFd fd = OpenForReading(path);
  ReadImageRowsFromFd(fd.Get(), path, receiver);
  // Catches rows missing at the end, which the check of each block cannot see.
  EXPECT_EQ(uint32_t(image.Bitmap.Height()), next);
  return image;
}

// Every JPEG opens with the plain FreeImage path's pixels, whether the loader decodes it row by
// row (three components, not turned) or whole; the kept Photo and the rows handed on are the
// picture at its stored size.
TEST_P(JpegRowsTest, SamePixelsAsThePlainFreeImagePath) {
  const TStreamCase& c = GetParam();
  TSandbox box;
  const std::string jpeg = JpegBytes(SamplePhoto(c.W, c.H).get(), c.Layout);
  const std::string path = box.Write("pic.jpg", c.File(jpeg));
  // The reference reads a separate file only where the case gives one; it then holds the picture
  // as it should look after the loader has cut something out.
  const std::string plain = c.Plain ? box.Write("plain.jpg", c.Plain(jpeg)) : path;

  // Two references are needed: the reduced picture for the bitmap, and the stored size for the
  // photo and the rows.
  const TLoadedImage expected = LoadImageFileReference(plain);
  const TLoadedImage stored = LoadImageFileAsStored(plain);
  TKeepPhoto keep;
  const TLoadedImage actual = LoadImageFile(path);
  EXPECT_EQ(expected.WidthOrig, actual.WidthOrig);
  EXPECT_EQ(expected.HeightOrig, actual.HeightOrig);
  EXPECT_EQ(expected.SpotScale, actual.SpotScale);
  ExpectSameBitmap(expected.Bitmap, actual.Bitmap);
  // The widths exceed 1024 or the heights 768 in each case, so the picture is reduced and a photo
  // has to be there.
  ASSERT_TRUE(actual.Photo);
  ExpectSameBitmap(stored.Bitmap, *actual.Photo);
  const TLoadedImage rows = RowsOf(path);
  ExpectSameBitmap(stored.Bitmap, rows.Bitmap);
  EXPECT_EQ(actual.Metadata.Exif, rows.Metadata.Exif);
}

// The layouts vary what a row decoder has to handle: chroma sampling, several scans, restart
// markers, colours stored as RGB and data that ends early. 1027 x 9 is barely reduced, 9 * 1024 /
// 1027 = 8.97 still being 9 rows. Grey, four-component and turned pictures check that the other
// way through the loader gives the same result.
INSTANTIATE_TEST_SUITE_P(
    Jpegs, JpegRowsTest,
    ::testing::Values(TStreamCase{"OddSizes3001x1999", 3001, 1999, {}},
                      TStreamCase{"Portrait1201x1999", 1201, 1999, {}},
                      TStreamCase{"JustAbove1024Wide1025x683", 1025, 683, {}},
                      TStreamCase{"JustAbove1024Flat1027x9", 1027, 9, {}},
                      TStreamCase{"Sampled422", 2047, 1365, TJpegLayout{.LumaH = 2, .LumaV = 1}},
                      TStreamCase{"Sampled444", 1601, 1067, TJpegLayout{.LumaH = 1, .LumaV = 1}},
                      TStreamCase{"Sampled411", 2001, 1333, TJpegLayout{.LumaH = 4, .LumaV = 1}},
                      TStreamCase{"Progressive", 1993, 1329, TJpegLayout{.Progressive = true}},
                      TStreamCase{"RestartEveryRow", 2049, 1537, TJpegLayout{.RestartRows = 1}},
                      TStreamCase{"StoredAsRgb", 1499, 1001, TJpegLayout{.StoredAsRgb = true}},
                      TStreamCase{
                          "CutOffInItsData",
                          2400,
                          1600,
                          {},
                          [](const std::string& jpeg) { return jpeg.substr(0, jpeg.size() * 3 / 5); }},
                      TStreamCase{"DamagedExifBlockSayingTurned",
                                  1500,
                                  1000,
                                  {},
                                  [](const std::string& jpeg) {
                                    // The entry asks for a quarter turn, but the block claims 300
                                    // entries and is dropped. The picture must therefore stay as
                                    // stored, just like the reference file that never had a block.
                                    return WithExifBlock(jpeg, ExifTiff({{0x0112, 3, 1, 6}}, 0, {}, 300));
                                  },
                                  [](const std::string& jpeg) { return jpeg; }},
                      TStreamCase{"SoundExifBlockUpright",
                                  1500,
                                  1000,
                                  {},
                                  [](const std::string& jpeg) { return WithOrientation(jpeg, 1); }},
                      // Decoded whole, as before.
                      TStreamCase{"Grey", 1500, 1001, TJpegLayout{.Components = 1}},
                      TStreamCase{"Cmyk", 1501, 1000, TJpegLayout{.Components = 4}},
                      TStreamCase{"TurnedByItsExif",
                                  1500,
                                  1000,
                                  {},
                                  [](const std::string& jpeg) { return WithOrientation(jpeg, 6); }}),
    CaseName);

// The picture of a JPEG as libjpeg decodes it by default: the accurate integer transform and
// smooth colour upsampling. Top row first, alpha 255.
TBitmap32 AccurateDecoding(const std::string& jpeg) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  // Has to be set before the decompressor is created, as creating it may already report an error.
  // The standard handler ends the process on a fatal error, which is acceptable for JPEGs this
  // test has made itself.
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()),
               static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  // Set after the header is read, because reading it puts the options back to their defaults, and
  // before decoding starts, when they take effect.
  info.dct_method = JDCT_ISLOW;
  info.do_fancy_upsampling = TRUE;
  // An extension of libjpeg-turbo that writes blue, green, red and an alpha of 255, so rows can go
  // straight into the bitmap without a conversion.
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  TBitmap32 picture;
  // The output size is settled once decoding has started, so the bitmap is sized here and not
  // earlier.
  picture.SetSize(int(info.output_width), int(info.output_height));
  // jpeg_read_scanlines moves output_scanline on, which ends the loop; finishing before the last
  // row would be an error in libjpeg.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(picture.ScanLine(int(info.output_scanline)));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return picture;
}

// The pixels kept and saved are the photograph's own as libjpeg decodes it accurately, whatever the
// chroma sampling: FreeImage's decoding and the rows handed on alike (the reduced picture and the
// kept Photo are held to them above). The sampling is told in the metadata.
TEST(LoadImageFile, JpegPixelsAreTheAccurateDecoding) {
  TSandbox box;
  TFreeImageBitmap photo = SamplePhoto(301, 201);
  // The pairs are the horizontal and vertical sampling of luma against chroma: none, halved both
  // ways, and halved across. The odd size of 301 x 201 leaves incomplete blocks at the right and
  // bottom edges, where upsampling is easiest to get wrong.
  for (const auto& [h, v] : {std::pair{1, 1}, {2, 2}, {2, 1}}) {
    SCOPED_TRACE(std::to_string(h) + "x" + std::to_string(v));
    const std::string jpeg = JpegBytes(photo.get(), TJpegLayout{.LumaH = h, .LumaV = v});
    const std::string path = box.Write("pic.jpg", jpeg);
    const TBitmap32 expected = AccurateDecoding(jpeg);
    const TLoadedImage stored = LoadImageFileAsStored(path);
    // Exact equality, so a faster transform or plain pixel doubling of the chroma would show up.
    ExpectSameBitmap(expected, stored.Bitmap);
    ExpectSameBitmap(expected, RowsOf(path).Bitmap);
    EXPECT_EQ(stored.Metadata.ChromaSampling.Horizontal, h);
    EXPECT_EQ(stored.Metadata.ChromaSampling.Vertical, v);
  }
}

// The bytes of a JPEG with a second frame header after its data: libjpeg fails after the rows.
std::string WithSecondFrameHeader(const std::string& jpeg) {
  // Looks for the baseline frame header, so the JPEG passed in must not be progressive.
  const size_t sof = jpeg.find("\xFF\xC0");
  // The length field is big-endian and counts itself but not the marker, hence the two bytes
  // added.
  const size_t length = (uint8_t(jpeg[sof + 2]) << 8 | uint8_t(jpeg[sof + 3])) + 2;
  // Takes off the end marker, appends a copy of the frame header and closes the file again, so the
  // fault lies after the complete picture data.
  return jpeg.substr(0, jpeg.size() - 2) + jpeg.substr(sof, length) + "\xFF\xD9";
}

// By the time the decoder fails, the row-by-row way has already produced the whole picture. It
// must still report an error, and the same one as the plain path, so that the outcome does not
// depend on which way was taken.
TEST(LoadImageFile, JpegFailingAfterItsRowsGivesThePlainPathsError) {
  TSandbox box;
  const std::string path =
      box.Write("twice.jpg", WithSecondFrameHeader(JpegBytes(SamplePhoto(1500, 1000).get())));
  // Returns kind and message as a pair, so that two failures can be compared in one step. A load
  // that succeeds gives None and an empty text.
  const auto failure = [&](const std::function<void()>& load) -> std::pair<TImageLoadError, std::string> {
    try {
      load();
    } catch (const EImageLoad& e) {
      EXPECT_EQ(1500u, e.WidthOrig());
      EXPECT_EQ(1000u, e.HeightOrig());
      return {e.Kind(), e.what()};
    }
    return {TImageLoadError::None, ""};
  };
  const auto plain = failure([&] { LoadImageFileAsStored(path); });
  // Makes sure that the plain path fails at all; without this, two successful loads would also
  // compare equal.
  EXPECT_EQ(TImageLoadError::DecodeFailed, plain.first);
  EXPECT_NE(std::string::npos, plain.second.find("could not be decoded: ")) << plain.second;
  EXPECT_EQ(plain, failure([&] { LoadImageFile(path); }));
  // The rows are thrown away, as only the error at the end matters here.
  TImageRowsReceiver receiver{[](uint32_t, uint32_t, const TImageMetadata&) {},
                              [](uint32_t, uint32_t, const TColor32*) {}};
  const TFd fd = OpenForReading(path);
  EXPECT_EQ(plain, failure([&] { ReadImageRowsFromFd(fd.Get(), path, receiver); }));
}

}  // namespace
