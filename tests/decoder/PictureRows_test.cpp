/*
 * Runs row-by-row picture reading through two table-driven suites. The first opens the same files
 * in this process and through a helper process, and compares the collected rows, or the text of a
 * refusal, with what LoadImageFileAsStored gives here. The second starts a helper with an action
 * word that makes it go wrong, and counts the rows handed on until EDecoderProcess is thrown. Rows
 * are asked for from 0 upwards throughout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "decoder/DecoderRows.h"
#include "image/FreeImageBitmap.h"
#include "image/InProcessRows.h"
#include "support/BitmapCompare.h"
#include "support/ExifJpeg.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"
#include "support/TableCases.h"

namespace {

// The directory macro must expand to a string literal, because it is joined to the program name by
// adjacency.
const std::string kHelper = KOSMARA_BIN_DIR "/kosmara-decode";
const std::string kMisbehaving = KOSMARA_BIN_DIR "/kosmara-decode-misbehave";

// Every row of rows, asked for in order, as one bitmap.
TBitmap32 AllRows(TPictureRows& rows) {
  TBitmap32 b;
  b.SetSize(int(rows.Width()), int(rows.Height()));
  // Each row is copied before the next one is asked for, so a row's memory need only stay valid
  // until the following Row call.
  for (uint32_t y = 0; y < rows.Height(); ++y)
    std::memcpy(b.ScanLine(int(y)), rows.Row(y), size_t(rows.Width()) * sizeof(TColor32));
  return b;
}

using TRowsSource = std::function<std::unique_ptr<TPictureRows>(const std::string& path)>;

struct TSourceCase {
  const char* Name;
  TRowsSource Open;
};
// GoogleTest finds this by argument lookup and shows the name in its messages instead of the raw
// bytes of the case.
void PrintTo(const TSourceCase& c, std::ostream* os) { *os << c.Name; }

class RowsTest : public ::testing::TestWithParam<TSourceCase> {};

// Both sources hand on the picture LoadImageFileAsStored gives, upright, every row once: a
// photograph of many bands, a JPEG turned by its EXIF orientation, a picture of one row.
TEST_P(RowsTest, AreThePictureAtItsStoredSize) {
  TSandbox box;
  // Saved without a turn first, so that orientation 6, a quarter turn, can be put into its bytes:
  // stored as 90 by 50, it must come out as 50 by 90.
  const std::string plain =
      FileBytes(SavePicture(SamplePhoto(90, 50).get(), FIF_JPEG, box.File("plain.jpg"), 90));
  for (const std::string& path : {SavePicture(SamplePhoto(1100, 800).get(), FIF_PNG, box.File("photo.png")),
                                  box.Write("turned.jpg", WithOrientation(plain, 6)),
                                  SavePicture(SamplePhoto(300, 1).get(), FIF_BMP, box.File("line.bmp"))}) {
    SCOPED_TRACE(path);
    const std::unique_ptr<TPictureRows> rows = GetParam().Open(path);
    EXPECT_TRUE(SameBitmap(LoadImageFileAsStored(path).Bitmap, AllRows(*rows)));
  }
}

// A refusal comes before the first row, of the same kind and text as in this process; a source
// left halfway goes away without waiting for the rest.
TEST_P(RowsTest, RefuseAsInThisProcessAndStopHalfway) {
  TSandbox box;
  // The length is given because the fifth byte is zero; without it the string would end after four
  // bytes instead of ten.
  const std::string broken = box.Write("broken.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
  // Taken from the loader at run time, so the test holds both sources to the same text without
  // fixing its wording.
  std::string expected;
  try {
    LoadImageFileAsStored(broken);
  } catch (const EImageLoad& e) {
    expected = e.what();
  }
  try {
    GetParam().Open(broken);
    ADD_FAILURE() << "rows came";
  } catch (const EImageLoad& e) {
    // The cast gives null unless the exception is also an EDecoderProcess, which keeps a failed
    // helper from passing as a refused picture.
    EXPECT_EQ(nullptr, dynamic_cast<const EDecoderProcess*>(&e)) << e.what();
    EXPECT_EQ(expected, e.what());
  }
  const std::unique_ptr<TPictureRows> rows =
      GetParam().Open(SavePicture(SamplePhoto(2000, 1500).get(), FIF_PNG, box.File("large.png")));
  // Leaves 1490 of the 1500 rows unread. As rows is declared after box, it is destroyed first,
  // while the sandbox still exists.
  for (uint32_t y = 0; y < 10; ++y) rows->Row(y);
}

INSTANTIATE_TEST_SUITE_P(Sources, RowsTest,
                         ::testing::Values(TSourceCase{"InProcess",
                                                       [](const std::string& path) {
                                                         return std::make_unique<TInProcessRows>(path);
                                                       }},
                                           TSourceCase{"DecoderProcess",
                                                       [](const std::string& path) {
                                                         // Made once, it outlives every job.
                                                         static TDecoderPool pool(kHelper);
                                                         return std::make_unique<TDecoderRows>(pool, path);
                                                       }}),
                         CaseName);

// ----- the decoder's rows as untrusted input -----------------------------------------------------

struct TBrokenCase {
  const char* Name;
  const char* Action;
  TDecoderFailure Failure;
  // Left empty when the case runs under the limits already in force.
  std::function<void(TDecoderLimits&)> Limit = {};
};
void PrintTo(const TBrokenCase& c, std::ostream* os) { *os << c.Name; }

// The limits are shared by the whole process. GoogleTest builds a fresh fixture for each test, so
// FSaved is copied before the body changes them, and TearDown puts them back even after a failure.
class BrokenRowsTest : public ::testing::TestWithParam<TBrokenCase> {
 protected:
  void TearDown() override { DecoderLimits() = FSaved; }
  TDecoderLimits FSaved = DecoderLimits();
};

// Whatever the helper does wrong, the rows end in an EDecoderProcess before the last row is
// handed on.
TEST_P(BrokenRowsTest, FailBeforeTheLastRow) {
  TSandbox box;
  const std::string photo = SavePicture(SamplePhoto(700, 500).get(), FIF_PNG, box.File("photo.png"));
  // An empty std::function would throw when called, hence the check. The limits are lowered before
  // the pool is made.
  if (GetParam().Limit) GetParam().Limit(DecoderLimits());
  // Declared outside the try so they can still be read after the throw; height stays 0 if the
  // constructor is what throws.
  uint32_t handedOn = 0, height = 0;
  try {
    TDecoderPool misbehaving(kMisbehaving, GetParam().Action);
    TDecoderRows rows(misbehaving, photo);
    height = rows.Height();
    for (; handedOn < rows.Height(); ++handedOn) rows.Row(handedOn);
    ADD_FAILURE() << "every row came";
  } catch (const EDecoderProcess& e) {
    EXPECT_EQ(GetParam().Failure, e.Failure()) << e.what();
  }
  // With a height of 500, handedOn may be 498 at most, so the throw must come no later than the
  // call for row 498.
  EXPECT_TRUE(height == 0 || handedOn < height - 1) << handedOn << " of " << height;
}

// The two TooLong cases lower different limits, processor time to 1 second and elapsed time to 300
// milliseconds, which also keeps the tests short.
INSTANTIATE_TEST_SUITE_P(Helpers, BrokenRowsTest,
                         ::testing::Values(TBrokenCase{"EndsHalfway", "cut", TDecoderFailure::Crashed},
                                           TBrokenCase{"DiesHalfway", "die", TDecoderFailure::Crashed},
                                           TBrokenCase{"ClaimsARowMore", "lie", TDecoderFailure::Crashed},
                                           TBrokenCase{"SendsGarbage", "garbage", TDecoderFailure::Crashed},
                                           TBrokenCase{"SendsMoreThanThePicture", "extra",
                                                       TDecoderFailure::Crashed},
                                           TBrokenCase{"Hangs", "hang", TDecoderFailure::TooLong,
                                                       [](TDecoderLimits& l) { l.CpuSeconds = 1; }},
                                           TBrokenCase{"StopsItself", "stop", TDecoderFailure::TooLong,
                                                       [](TDecoderLimits& l) { l.WallMilliseconds = 300; }}),
                         CaseName);

}  // namespace
