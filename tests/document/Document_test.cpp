#include "document/Document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "decoder/DecoderSource.h"
#include "document/FullDetail.h"
#include "image/ImageLoader.h"
#include "platform/core/Files.h"
#include "support/BitmapCompare.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"
#include "support/SwitchableSource.h"

namespace {

constexpr TColor32 kPhoto = 0xFF406080u;
constexpr TColor32 kPaint = 0xFFC02020u;

TLoadedImage Picture(int w = 8, int h = 6) {
  TLoadedImage image;
  image.Bitmap.SetSize(w, h);
  image.Bitmap.Clear(kPhoto);
  image.WidthOrig = uint32_t(w);
  image.HeightOrig = uint32_t(h);
  image.SpotScale = 1.0;
  return image;
}

THistoryRecord Product(const std::string& name) {
  THistoryRecord r;
  r.Name = name;
  r.Caption = name;
  return r;
}

// A document with a picture open, painted as the brush would paint.
struct DocumentTest : testing::Test {
  TSandbox Folder;
  TSwitchableSource Source;
  TDocument Doc{Source, Folder.Path()};
  THistoryRecord LipstickRecord = Product("Lipstick");

  DocumentTest() { Doc.Open(Folder.Write("photo.bin", "photo"), Picture()); }
  void Paint(int x, TColor32 c = kPaint) { Doc.Drawing.SetPixel(x, 1, c); }
  const THistoryRecord* Lipstick() const { return &LipstickRecord; }
};

TEST_F(DocumentTest, OpeningResetsEverythingAndKnowsTheFile) {
  Paint(0);
  ASSERT_EQ(Doc.ReleaseStroke(true, Lipstick(), false), TDocument::TStrokeEnd::Recorded);
  Doc.isSaved = true;
  const std::string other = Folder.Write("other.bin", "other bytes");
  Doc.Open(other, Picture(4, 3));
  EXPECT_EQ(Doc.sImageFileName, other);
  EXPECT_EQ(Doc.EditCount(), 0);
  EXPECT_EQ(Doc.EditMaxCount(), 0);
  EXPECT_TRUE(Doc.HistoryRecord.empty());
  EXPECT_TRUE(Doc.History().FileList().empty());
  EXPECT_TRUE(FindFiles(Folder.Path(), "KOSMtmpBMP*").empty());
  EXPECT_FALSE(Doc.isSaved || Doc.isEdited);
  for (const TBitmap32* b : {&Doc.Bmp32ORIG, &Doc.Drawing, &Doc.Bmp32WORK}) {
    EXPECT_EQ(b->Width(), 4);
    EXPECT_EQ(b->DrawMode, TDrawMode::dmBlend);
    EXPECT_EQ(b->CombineMode, TCombineMode::cmMerge);
    EXPECT_EQ(b->MasterAlpha, 255);
  }
  EXPECT_EQ(Doc.aGlossMatrix.Width(), 4);
  ASSERT_TRUE(Doc.FileIdentity);
  EXPECT_EQ(Doc.FileIdentity->Size, 11u);
  EXPECT_EQ(*Doc.FileIdentity, *ReadFileIdentity(other));
  // Same length, other bytes: the hash tells them apart.
  Folder.Write("other.bin", "other byteZ");
  EXPECT_NE(ReadFileIdentity(other)->Hash, Doc.FileIdentity->Hash);
  EXPECT_FALSE(ReadFileIdentity(Folder.File("missing")));
}

// A picture the user chose counts as saved until a stroke; one given otherwise does not.
TEST_F(DocumentTest, AChosenPictureOpensSaved) {
  Doc.Open(Folder.Write("chosen.bin", "chosen"), Picture(), TDocument::TOpened::Chosen);
  EXPECT_TRUE(Doc.isSaved);
  EXPECT_FALSE(Doc.HasUnsavedWork());
  Paint(0);
  Doc.ReleaseStroke(true, Lipstick(), false);
  EXPECT_TRUE(Doc.HasUnsavedWork());
  Doc.Open(Folder.Write("given.bin", "given"), Picture());
  EXPECT_FALSE(Doc.isSaved);
}

// A spot paints into the drawing picture only and names the square it changed, clipped to the
// picture; a spot beside the picture changes nothing.
TEST_F(DocumentTest, ASpotPaintsTheDrawingAndNamesItsSquare) {
  TSpotParams spot;
  spot.Center = TPoint{1, 1};
  spot.Radius = 2;
  spot.Color = 0xFFFF0000u;
  spot.SpotAlpha = 255;
  spot.Weight = 1;
  spot.Intensity = 1.0;
  const TRect changed = Doc.PaintSpot(spot);
  EXPECT_EQ(changed.Left, 0);
  EXPECT_EQ(changed.Top, 0);
  EXPECT_EQ(changed.Right, 3);
  EXPECT_EQ(changed.Bottom, 3);
  EXPECT_NE(Doc.Drawing.Pixel(1, 1), kPhoto);
  EXPECT_EQ(Doc.Bmp32ORIG.Pixel(1, 1), kPhoto);
  EXPECT_TRUE(Doc.HasUnrecordedPaint());
  spot.Center = TPoint{40, 40};
  EXPECT_TRUE(Doc.PaintSpot(spot).IsEmpty());
}

TEST_F(DocumentTest, StrokeEndsRecordTheProductOfTheLeftButtonOnly) {
  EXPECT_EQ(Doc.ReleaseStroke(true, Lipstick(), false), TDocument::TStrokeEnd::Recorded)
      << "a release always makes a step, painted or not";
  Paint(0);
  EXPECT_EQ(Doc.ReleaseStroke(false, Lipstick(), false), TDocument::TStrokeEnd::Recorded);
  ASSERT_EQ(Doc.HistoryRecord.size(), 2u);
  EXPECT_EQ(Doc.HistoryRecord[0].Name, "Lipstick");
  EXPECT_EQ(Doc.HistoryRecord[1].Name, "");  // the right button restores the photograph
  EXPECT_TRUE(Doc.isEdited);
  EXPECT_FALSE(Doc.isSaved);
  EXPECT_TRUE(Doc.CanUndo());
  EXPECT_FALSE(Doc.CanRedo());
  EXPECT_TRUE(Doc.HasSteps());
}

TEST_F(DocumentTest, AStrokeEndedWhileHeldMakesNoSecondStepAtItsRelease) {
  EXPECT_EQ(Doc.EndHeldStroke(true, Lipstick(), false), TDocument::TStrokeEnd::None);  // nothing painted
  Paint(0);
  EXPECT_EQ(Doc.EndHeldStroke(true, Lipstick(), false), TDocument::TStrokeEnd::Recorded);
  EXPECT_FALSE(Doc.HasUnrecordedPaint());
  EXPECT_EQ(Doc.ReleaseStroke(true, Lipstick(), false), TDocument::TStrokeEnd::None);
  EXPECT_EQ(Doc.EditCount(), 1);
  // Paint after the early end still becomes a step at the release.
  Paint(1);
  ASSERT_EQ(Doc.EndHeldStroke(true, Lipstick(), false), TDocument::TStrokeEnd::Recorded);
  Paint(2);
  EXPECT_EQ(Doc.ReleaseStroke(true, Lipstick(), false), TDocument::TStrokeEnd::Recorded);
  EXPECT_EQ(Doc.EditCount(), 3);
}

TEST_F(DocumentTest, GlossMarksAreClearedAtTheEndOfAGlossStroke) {
  Doc.aGlossMatrix(2, 3) = 1;
  Doc.ReleaseStroke(true, Lipstick(), false);
  EXPECT_EQ(Doc.aGlossMatrix(2, 3), 1);
  Doc.ReleaseStroke(true, Lipstick(), true);
  EXPECT_EQ(Doc.aGlossMatrix(2, 3), 0);
}

TEST_F(DocumentTest, UndoAndRedoWalkTheStatesAndCutTheRecordAtANewStroke) {
  TBitmap32 states[3];
  states[0].Assign(Doc.Drawing);
  for (int k = 1; k <= 2; ++k) {
    Paint(k);
    Doc.ReleaseStroke(true, Lipstick(), false);
    states[k].Assign(Doc.Drawing);
  }
  Doc.isSaved = true;
  ASSERT_TRUE(Doc.Undo());
  EXPECT_FALSE(Doc.isSaved);
  ExpectSameBitmap(states[1], Doc.Drawing);
  ExpectSameBitmap(states[1], Doc.Bmp32WORK);
  ASSERT_TRUE(Doc.Undo());
  ExpectSameBitmap(states[0], Doc.Drawing);
  EXPECT_FALSE(Doc.Undo());
  Doc.isSaved = true;  // saved after the undos: redo brings back strokes the file does not hold
  ASSERT_TRUE(Doc.Redo());
  EXPECT_FALSE(Doc.isSaved);
  ExpectSameBitmap(states[1], Doc.Drawing);
  EXPECT_TRUE(Doc.CanRedo());
  // A new stroke gives up the redo branch and its product.
  Paint(5, 0xFF00FF00u);
  Doc.ReleaseStroke(false, Lipstick(), false);
  EXPECT_EQ(Doc.EditMaxCount(), 2);
  EXPECT_FALSE(Doc.Redo());
  ASSERT_EQ(Doc.HistoryRecord.size(), 2u);
  EXPECT_EQ(Doc.HistoryRecord[1].Name, "");
}

// An undo or redo that arrives at the state last written (the opened one before any save) is
// saved, any other state is not; a stroke that gives up the saved state leaves none to return to.
TEST_F(DocumentTest, UndoAndRedoKnowTheSavedState) {
  for (int k = 1; k <= 3; ++k) {
    Paint(k);
    Doc.ReleaseStroke(true, Lipstick(), false);
  }
  EXPECT_TRUE(Doc.HasUnsavedWork());
  for (const bool saved : {false, false, true}) {
    ASSERT_TRUE(Doc.Undo());
    EXPECT_EQ(Doc.isSaved, saved) << "state " << Doc.EditCount();
  }
  EXPECT_FALSE(Doc.HasUnsavedWork()) << "back at the picture as opened";
  ASSERT_TRUE(Doc.Redo());
  ASSERT_TRUE(Doc.Redo());
  ASSERT_EQ(Doc.Save(Folder.File("saved.png"), 255), TDocument::TSaveOutcome::Saved);
  ASSERT_TRUE(Doc.Redo());
  EXPECT_TRUE(Doc.HasUnsavedWork());
  for (const bool saved : {true, false, false}) {
    ASSERT_TRUE(Doc.Undo());
    EXPECT_EQ(Doc.isSaved, saved) << "state " << Doc.EditCount() << " after the save of state 2";
  }
  // A stroke at state 1 gives up the saved state 2.
  ASSERT_TRUE(Doc.Redo());
  Paint(6, 0xFF00FF00u);
  Doc.ReleaseStroke(true, Lipstick(), false);
  ASSERT_TRUE(Doc.Undo());
  ASSERT_TRUE(Doc.Redo());
  EXPECT_EQ(Doc.EditCount(), 2);
  EXPECT_FALSE(Doc.isSaved);
  // Paint that no step holds yet is saved with the picture but lies in no state.
  Paint(7);
  ASSERT_EQ(Doc.Save(Folder.File("saved.png"), 255), TDocument::TSaveOutcome::Saved);
  Doc.ReleaseStroke(true, Lipstick(), false);
  ASSERT_TRUE(Doc.Undo());
  EXPECT_FALSE(Doc.isSaved);
}

TEST_F(DocumentTest, AHistoryFileThatCannotBeWrittenKeepsThePaintForTheNextStep) {
  Paint(0);
  Doc.SetHistoryFolder(Folder.File("gone/"));
  EXPECT_THROW(Doc.ReleaseStroke(true, Lipstick(), false), std::runtime_error);
  EXPECT_TRUE(Doc.isEdited);
  EXPECT_FALSE(Doc.isSaved);
  EXPECT_EQ(Doc.EditCount(), 0);
  EXPECT_TRUE(Doc.HasUnrecordedPaint());
  Doc.SetHistoryFolder(Folder.Path());
  EXPECT_EQ(Doc.ReleaseStroke(true, Lipstick(), false), TDocument::TStrokeEnd::Recorded);
  EXPECT_FALSE(Doc.HasUnrecordedPaint());
}

TEST_F(DocumentTest, CloseLeavesNoPictureAndNoHistoryFiles) {
  Paint(0);
  Doc.ReleaseStroke(true, Lipstick(), false);
  ASSERT_FALSE(FindFiles(Folder.Path(), "KOSMtmpBMP*").empty());
  Doc.Close();
  EXPECT_FALSE(Doc.IsOpen());
  EXPECT_TRUE(Doc.Drawing.Empty());
  EXPECT_FALSE(Doc.CanUndo() || Doc.HasSteps() || Doc.HasUnrecordedPaint());
  EXPECT_TRUE(FindFiles(Folder.Path(), "KOSMtmpBMP*").empty());
}

}  // namespace

namespace {

// A photograph larger than the working size, opened as the window opens it.
struct DocumentSaveTest : testing::Test {
  TSandbox Folder;
  TSwitchableSource Source;
  TDocument Doc{Source, Folder.Path()};
  std::string PhotoFile = SavePicture(SamplePhoto(1100, 800).get(), FIF_PNG, Folder.File("photo.png"));

  DocumentSaveTest() {
    Doc.Open(PhotoFile, LoadImageFile(PhotoFile));
    for (int x = 10; x < 40; ++x) Doc.Drawing.SetPixel(x, 20, kPaint);
  }
  std::string SavedWithPhoto(const TBitmap32& photo) {
    const std::string name = Folder.File("with-photo.png");
    SaveAtFullDetail(name, TSaveRequest{Doc.Bmp32ORIG, Doc.Drawing, 1100, 800, Doc.Metadata}, &photo);
    return FileBytes(name);
  }
};

TEST_F(DocumentSaveTest, APhotographNotKeptIsReadAgainWhileItIsTheFileOpened) {
  ASSERT_FALSE(Doc.Photo);
  ASSERT_EQ(Doc.Drawing.Width(), 1024);
  const std::string name = Folder.File("saved.png");
  ASSERT_EQ(Doc.Save(name, 255), TDocument::TSaveOutcome::Saved);
  EXPECT_TRUE(Doc.isSaved);
  EXPECT_EQ(FileBytes(name), SavedWithPhoto(LoadImageFileAsStored(PhotoFile).Bitmap));
}

TEST_F(DocumentSaveTest, AChangedOrMissingPhotographWritesNothingUntilTheWorkingSizeIsChosen) {
  const std::string name = Folder.File("saved.png");
  for (const bool remove : {false, true}) {
    if (remove)
      DeleteFile(PhotoFile);
    else
      SavePicture(SamplePhoto(1100, 800).get(), FIF_BMP, PhotoFile);  // other bytes, same picture
    EXPECT_EQ(Doc.Save(name, 255), TDocument::TSaveOutcome::PhotographChanged);
    EXPECT_FALSE(FileExists(name));
    EXPECT_FALSE(Doc.isSaved);
  }
  ASSERT_EQ(Doc.Save(name, 255, TDocument::TSaveDetail::WorkingSize), TDocument::TSaveOutcome::Saved);
  const std::string plain = Folder.File("plain.png");
  SaveImageFile(plain, TSaveRequest{Doc.Bmp32ORIG, Doc.Drawing, 1100, 800, Doc.Metadata});
  EXPECT_EQ(FileBytes(name), FileBytes(plain));
  EXPECT_TRUE(Doc.isSaved);
}

// The state of a 64-bit hash that mixes a file word by word (xor, multiply, shift) after the words
// before word n: with it, a changed word can be followed by one that brings the hash back.
uint64_t WordHashBefore(const std::string& bytes, size_t n) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < n; ++i) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + 8 * i, 8);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  return h;
}

// The photograph written over in place by another program, with its size and time kept and with
// a word chosen so that a word-mixing hash stays the same: the save does not take it for the one
// opened, and writes nothing.
TEST_F(DocumentSaveTest, AChangeMadeToKeepAWeakHashIsStillSeen) {
  const std::string bmp = SavePicture(SamplePhoto(1100, 800).get(), FIF_BMP, Folder.File("photo.bmp"));
  Doc.Open(bmp, LoadImageFile(bmp));
  std::string bytes = FileBytes(bmp);
  const size_t n = 1000;  // words n and n + 1 lie among the pixels
  const auto mixed = [](uint64_t h, uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
  };
  const uint64_t before = WordHashBefore(bytes, n);
  uint64_t word, next;
  std::memcpy(&word, bytes.data() + 8 * n, 8);
  std::memcpy(&next, bytes.data() + 8 * (n + 1), 8);
  const uint64_t changed = word ^ 0x00FFFFFF00FFFFFFull;
  const uint64_t keeping = next ^ mixed(before, word) ^ mixed(before, changed);
  std::memcpy(bytes.data() + 8 * n, &changed, 8);
  std::memcpy(bytes.data() + 8 * (n + 1), &keeping, 8);
  ASSERT_EQ(WordHashBefore(bytes, n + 2), WordHashBefore(FileBytes(bmp), n + 2));
  struct stat st;
  ASSERT_EQ(::stat(bmp.c_str(), &st), 0);
  {
    const TFd file(::open(bmp.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(WriteAll(file.Get(), bytes.data(), bytes.size()));
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::futimens(file.Get(), times), 0);
  }
  const std::string name = Folder.File("saved.png");
  EXPECT_EQ(Doc.Save(name, 255), TDocument::TSaveOutcome::PhotographChanged);
  EXPECT_FALSE(FileExists(name));
}

// While it lives, the document's pictures are decoded by the decoder program, as the program
// decodes them; with testAction by the test helper misbehaving so (see decoder/Misbehaviour.h).
struct TRowsThroughTheDecoder {
  explicit TRowsThroughTheDecoder(TSwitchableSource& source, const std::string& testAction = {})
      : Source(source),
        Pool(testAction.empty() ? TDecoderPool(KOSMARA_BIN_DIR "/kosmara-decode")
                                : TDecoderPool(KOSMARA_BIN_DIR "/kosmara-decode-misbehave", testAction)),
        Decoder(Pool) {
    Source.Use(&Decoder);
  }
  ~TRowsThroughTheDecoder() { Source.Use(nullptr); }
  TSwitchableSource& Source;
  TDecoderPool Pool;
  TDecoderSource Decoder;
};

// The photograph streamed from the decoder process while the file is written gives the bytes of
// the save in this process and of the save from the kept photograph, as JPEG (written row by
// row) and as PNG (rendered into a bitmap first), at the comparison's opacity too.
TEST_F(DocumentSaveTest, APhotographStreamedByTheDecoderSavesTheSameBytes) {
  for (const char* ext : {".jpg", ".png"}) {
    for (const uint8_t opacity : {255, 128}) {
      SCOPED_TRACE(std::string(ext) + " at opacity " + std::to_string(opacity));
      const std::string inProcess = Folder.File(std::string("here") + ext);
      ASSERT_EQ(Doc.Save(inProcess, opacity), TDocument::TSaveOutcome::Saved);
      const std::string streamed = Folder.File(std::string("streamed") + ext);
      {
        TRowsThroughTheDecoder decoder(Source);
        ASSERT_EQ(Doc.Save(streamed, opacity), TDocument::TSaveOutcome::Saved);
      }
      Doc.Photo = std::make_shared<TBitmap32>(LoadImageFileAsStored(PhotoFile).Bitmap);
      const std::string kept = Folder.File(std::string("kept") + ext);
      ASSERT_EQ(Doc.Save(kept, opacity), TDocument::TSaveOutcome::Saved);
      Doc.Photo.reset();
      EXPECT_EQ(FileBytes(inProcess), FileBytes(streamed));
      EXPECT_EQ(FileBytes(kept), FileBytes(streamed));
    }
  }
}

// A decoder that breaks off, dies or lies about the picture while the file is being written
// leaves an existing file as it was and says why; the working-size save is still there.
TEST_F(DocumentSaveTest, ADecoderFailingMidStreamLeavesTheFileUntouched) {
  const std::string name = Folder.Write("saved.jpg", "the picture saved before");
  for (const char* action : {"cut", "die", "lie", "garbage", "extra"}) {
    SCOPED_TRACE(action);
    TRowsThroughTheDecoder decoder(Source, action);
    Doc.isSaved = false;
    EXPECT_EQ(Doc.Save(name, 255), TDocument::TSaveOutcome::PhotographUnreadable);
    EXPECT_EQ(FileBytes(name), "the picture saved before");
    EXPECT_FALSE(Doc.isSaved);
    EXPECT_EQ(FindFiles(Folder.Path(), "*").size(), 2u);  // no temporary file left behind
    try {
      std::rethrow_exception(Doc.PhotographFailure());
    } catch (const EImageLoad& e) {
      EXPECT_EQ(e.Kind(), TImageLoadError::DecodeFailed) << e.what();
    }
  }
  EXPECT_EQ(Doc.Save(name, 255, TDocument::TSaveDetail::WorkingSize), TDocument::TSaveOutcome::Saved);
  EXPECT_FALSE(Doc.PhotographFailure());
}

TEST_F(DocumentSaveTest, AKeptPhotographIsUsedAndTheOpacityApplies) {
  auto kept = std::make_shared<TBitmap32>(LoadImageFileAsStored(PhotoFile).Bitmap);
  Doc.Photo = kept;
  DeleteFile(PhotoFile);  // not read again
  const std::string name = Folder.File("half.png");
  ASSERT_EQ(Doc.Save(name, 128), TDocument::TSaveOutcome::Saved);
  EXPECT_EQ(Doc.Drawing.MasterAlpha, 255);  // the picture shown keeps its opacity
  TBitmap32 half;
  half.Assign(Doc.Drawing);
  half.MasterAlpha = 128;
  const std::string expected = Folder.File("expected.png");
  SaveAtFullDetail(expected, TSaveRequest{Doc.Bmp32ORIG, half, 1100, 800, Doc.Metadata}, kept.get());
  EXPECT_EQ(FileBytes(name), FileBytes(expected));
}

}  // namespace
