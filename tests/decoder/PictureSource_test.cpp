/*
 * Checks that a picture source gives the same bitmaps as the loader called directly, whether it
 * works in this process or through helper processes. One test body runs for both, making a source
 * from a set of options and asking it for the working picture and for the picture as stored.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "decoder/DecoderSource.h"
#include "image/InProcessSource.h"
#include "support/BitmapCompare.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"
#include "support/TableCases.h"

namespace {

// Built on the first call and then shared; being static, it outlives the sources that the tests
// make from it.
TDecoderPool& Helpers() {
  static TDecoderPool pool(KOSMARA_BIN_DIR "/kosmara-decode");
  return pool;
}

struct TSourceCase {
  const char* Name;
  // Takes the options as an argument, so one test can make several sources that differ only in
  // them.
  std::function<std::unique_ptr<TPictureSource>(TPictureSourceOptions)> Make;
};
void PrintTo(const TSourceCase& c, std::ostream* os) { *os << c.Name; }

class PictureSourceTest : public ::testing::TestWithParam<TSourceCase> {};

// Both sources give the loader's pictures; a reduced photograph keeps its full size only when the
// source is asked to, as the loader gives it then.
TEST_P(PictureSourceTest, GiveTheLoadersPicturesAndKeepThePhotoOnlyWhenAsked) {
  TSandbox box;
  const std::string photo = SavePicture(SamplePhoto(1100, 800).get(), FIF_PNG, box.File("photo.png"));
  // Loaded once, before any source exists, and used as the reference for both values of keep.
  const TLoadedImage expected = LoadImageFile(photo);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    const std::unique_ptr<TPictureSource> source = GetParam().Make({.KeepFullSizePhoto = keep});
    const TLoadedImage working = source->Working(photo);
    ExpectSameBitmap(expected.Bitmap, working.Bitmap);
    // An ASSERT, because the next line dereferences Photo and must not run when it is missing.
    ASSERT_EQ(keep, bool(working.Photo));
    if (keep) ExpectSameBitmap(LoadImageFileAsStored(photo).Bitmap, *working.Photo);
    EXPECT_FALSE(KeepFullSizePhoto());  // the loader's own switch is left as it was
  }
  const std::unique_ptr<TPictureSource> source = GetParam().Make({});
  ExpectSameBitmap(LoadImageFileAsStored(photo).Bitmap, source->AsStored(photo).Bitmap);
  // The longer side is 1100, so 1099 is the largest whole number below it; the same file was
  // accepted just above with no second argument.
  EXPECT_THROW(source->AsStored(photo, 1099), EImageLoad);
}

INSTANTIATE_TEST_SUITE_P(Sources, PictureSourceTest,
                         ::testing::Values(TSourceCase{"InProcess",
                                                       [](TPictureSourceOptions options) {
                                                         return std::make_unique<TInProcessSource>(options);
                                                       }},
                                           TSourceCase{"DecoderProcess",
                                                       [](TPictureSourceOptions options) {
                                                         return std::make_unique<TDecoderSource>(Helpers(),
                                                                                                 options);
                                                       }}),
                         CaseName);

}  // namespace
