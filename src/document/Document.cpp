#include "document/Document.h"

#include <cstring>
#include <optional>
#include <utility>

#include "document/FullDetail.h"
#include "image/BitmapRows.h"
#include "platform/core/Files.h"

void RecordStepProduct(std::vector<THistoryRecord>& record, uint16_t editCount, uint16_t editMaxCount,
                       THistoryRecord product) {
  record.resize(editMaxCount);
  if (editCount > 0 && editCount <= record.size()) record[editCount - 1u] = std::move(product);
}

TDocument::TDocument(TPictureSource& source, std::string historyFolder)
    : FSource(source), FHistoryFolder(std::move(historyFolder)), FHistory(FHistoryFolder) {
  for (TBitmap32* b : {&Bmp32ORIG, &Drawing, &Bmp32WORK}) {
    b->DrawMode = TDrawMode::dmBlend;
    b->CombineMode = TCombineMode::cmMerge;
  }
}

void TDocument::SetHistoryFolder(std::string historyFolder) {
  FHistoryFolder = std::move(historyFolder);
  FHistory = THistory(FHistoryFolder);
}

void TDocument::Close() {
  if (!FHistoryFolder.empty()) FHistory.Clear();
  FHistory.Start();
  HistoryRecord.clear();  // the products belong to the picture that is left
  FStrokeEndedEarly = false;
  isEdited = false;
  isSaved = false;
  FSavedStep.reset();
  sImageFileName.clear();
  FileIdentity.reset();
  FPhotographFile = TFd();
  Photo.reset();
  Metadata = {};
  iWidthOrig = iHeightOrig = 0;
  dSpotScale = 1.0;
  for (TBitmap32* b : {&Bmp32ORIG, &Drawing, &Bmp32WORK}) b->SetSize(0, 0);
  aGlossMatrix.SetSize(0, 0);
}

void TDocument::Open(const std::string& path, TLoadedImage image, TOpened opened) {
  Close();
  sImageFileName = path;
  FPhotographFile = OpenForReading(path, {.WaitForWriter = false});
  FileIdentity = ReadFileIdentity(FPhotographFile.Get());
  iWidthOrig = image.WidthOrig;
  iHeightOrig = image.HeightOrig;
  dSpotScale = image.SpotScale;
  Metadata = std::move(image.Metadata);
  Photo = std::move(image.Photo);
  Bmp32ORIG.AssignPixels(image.Bitmap);
  Bmp32WORK.AssignPixels(image.Bitmap);
  Drawing.AssignPixels(image.Bitmap);
  for (TBitmap32* b : {&Bmp32ORIG, &Drawing, &Bmp32WORK}) b->MasterAlpha = 255;
  aGlossMatrix.SetSize(Drawing.Width(), Drawing.Height());
  FSavedStep = 0;
  isSaved = opened == TOpened::Chosen;
}

bool TDocument::HasUnrecordedPaint() const {
  if (Drawing.Width() != Bmp32WORK.Width() || Drawing.Height() != Bmp32WORK.Height()) return !Drawing.Empty();
  if (Drawing.Empty()) return false;
  return std::memcmp(Drawing.Bits(), Bmp32WORK.Bits(),
                     size_t(Drawing.Width()) * Drawing.Height() * sizeof(TColor32)) != 0;
}

TRect TDocument::PaintSpot(const TSpotParams& spot) {
  const TSpotResult result = ::PaintSpot(spot, Drawing, Bmp32ORIG, aGlossMatrix);
  return result.Repaint ? result.Changed : TRect{};
}

TDocument::TStrokeEnd TDocument::ReleaseStroke(bool byLeftButton, const THistoryRecord* product,
                                               bool glossProduct) {
  if (std::exchange(FStrokeEndedEarly, false) && !HasUnrecordedPaint()) return TStrokeEnd::None;
  return EndStroke(byLeftButton, product, glossProduct);
}

TDocument::TStrokeEnd TDocument::EndHeldStroke(bool byLeftButton, const THistoryRecord* product,
                                               bool glossProduct) {
  if (!HasUnrecordedPaint()) return TStrokeEnd::None;
  // Set first: when the step fails, the release still makes no step of the same paint twice.
  FStrokeEndedEarly = true;
  return EndStroke(byLeftButton, product, glossProduct);
}

TDocument::TStrokeEnd TDocument::EndStroke(bool byLeftButton, const THistoryRecord* product,
                                           bool glossProduct) {
  // The picture has changed even when the history cannot take the stroke: closing must ask.
  isSaved = false;
  isEdited = true;
  const uint16_t before = EditCount();
  const THistory::TStrokeEnd end = FHistory.EndStroke(Bmp32WORK, Drawing);
  // A new step gives up the states after it; a stroke joined to the newest step changes that one.
  if (FSavedStep &&
      (*FSavedStep > before || (end == THistory::TStrokeEnd::JoinedNewest && *FSavedStep == before)))
    FSavedStep.reset();
  if (end == THistory::TStrokeEnd::Recorded)
    // A step of the right button restores the photograph: it lays no product, and an entry left
    // at its number by an undone step must not be listed.
    RecordProduct(byLeftButton && product ? *product : THistoryRecord{});
  if (glossProduct) aGlossMatrix.Clear();
  return end == THistory::TStrokeEnd::Recorded ? TStrokeEnd::Recorded : TStrokeEnd::JoinedNewest;
}

void TDocument::RecordProduct(THistoryRecord product) {
  RecordStepProduct(HistoryRecord, EditCount(), EditMaxCount(), std::move(product));
}

bool TDocument::Undo() {
  if (!FHistory.Undo(Bmp32WORK, Drawing)) return false;
  isSaved = FSavedStep == EditCount();
  return true;
}

bool TDocument::Redo() {
  if (!FHistory.Redo(Bmp32WORK, Drawing)) return false;
  isSaved = FSavedStep == EditCount();
  return true;
}

TDocument::TSaveOutcome TDocument::Save(const std::string& fileName, uint8_t opacity, TSaveDetail detail,
                                        TSaveProgress progress, const TJpegSaveOptions& jpeg) {
  FPhotographFailure = nullptr;
  FMetadataLeftOut = {};
  if (Drawing.Empty()) return TSaveOutcome::NothingToSave;
  const bool reduced = uint32_t(Drawing.Width()) != iWidthOrig || uint32_t(Drawing.Height()) != iHeightOrig;
  // The drawing picture keeps the opacity it is shown at; a copy takes another one.
  const TBitmap32* layer = &Drawing;
  TBitmap32 otherOpacity;
  if (opacity != Drawing.MasterAlpha) {
    otherOpacity.Assign(Drawing);
    otherOpacity.MasterAlpha = opacity;
    layer = &otherOpacity;
  }
  TSaveRequest request{Bmp32ORIG, *layer, iWidthOrig, iHeightOrig, Metadata};
  request.Progress = std::move(progress);
  request.Jpeg = jpeg;
  std::unique_ptr<TPictureRows> readAgain;
  std::optional<TBitmapRows> kept;
  TPictureRows* photo = nullptr;
  try {
    if (reduced && detail == TSaveDetail::Full) {
      if (Photo) {
        photo = &kept.emplace(*Photo);
      } else {
        // Read again only while it holds what was opened; its rows come as the picture is
        // written, so the photograph never lies here whole.
        if (!FileIdentity || ReadFileIdentity(FPhotographFile.Get()) != FileIdentity)
          return TSaveOutcome::PhotographChanged;
        readAgain = FSource.FullSizeRows(sImageFileName, FPhotographFile.Get());
        if (readAgain->Width() != iWidthOrig || readAgain->Height() != iHeightOrig)
          throw EImageLoad(TImageLoadError::DecodeFailed,
                           "The file " + QuotedPath(sImageFileName) + " was read again at another size.");
        photo = readAgain.get();
      }
    }
    if (SaveAtFullDetail(fileName, request, photo, &FMetadataLeftOut) == TSaveResult::NothingToSave)
      return TSaveOutcome::NothingToSave;
  } catch (const EImageLoad&) {
    FPhotographFailure = std::current_exception();
    return TSaveOutcome::PhotographUnreadable;
  }
  isSaved = true;
  // Paint that no step holds is in the file but in no state undo and redo return to.
  FSavedStep = HasUnrecordedPaint() ? std::nullopt : std::optional<uint16_t>(EditCount());
  return TSaveOutcome::Saved;
}
