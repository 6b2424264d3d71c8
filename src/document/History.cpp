/*
 * Keeps the undo history as numbered picture files, with two counters saying which state is shown
 * and how far redo reaches. EndStroke writes the state before the stroke, so the newest state
 * reaches disk only when Undo leaves it. Undo and Redo load the neighbouring state through
 * ReadMatching into shared scratch memory, then copy it to both pictures. File access comes before
 * picture and counter changes, so a throwing step leaves those as they were.
 */
#include "document/History.h"

#include <utility>

#include "platform/core/Files.h"

THistory::THistory(std::string folder) : FFolder(std::move(folder)) {}

std::string THistory::FileName(uint16_t n) const {
  return FFolder + "KOSMtmpBMP" + std::to_string(n) + ".bmp";
}

std::string THistory::WriteState(uint16_t n, const TBitmap32& picture) const {
  std::string name = FileName(n);
  picture.SaveToFile(name);
  return name;
}

void THistory::ReadState(uint16_t n, TBitmap32& picture) const {
  TBitmap32 state;
  state.LoadFromFile(FileName(n));
  picture.AssignPixels(state);
}

void THistory::Clear() const {
  for (const std::string& name : FindFiles(FFolder, "KOSMtmpBMP*")) DeleteFile(FFolder + name);
}

const TBitmap32& THistory::ReadMatching(uint16_t n, const TBitmap32& like) const {
  TBitmap32& state = FScratch;
  state.LoadFromFileReusing(FileName(n));
  if (state.Width() != like.Width() || state.Height() != like.Height())
    throw EFileError("read", FileName(n), 0,
                     FileName(n) + ": the history picture is " + std::to_string(state.Width()) + " x " +
                         std::to_string(state.Height()) + " pixels, not " + std::to_string(like.Width()) +
                         " x " + std::to_string(like.Height()) + " like the picture being edited");
  return state;
}

void THistory::Start(uint16_t editCount, uint16_t editMaxCount) {
  FEditCount = editCount;
  FEditMaxCount = editMaxCount;
  FFileList.clear();
}

THistory::TStrokeEnd THistory::EndStroke(TBitmap32& Work, const TBitmap32& Layer) {
  if (FEditCount == kMaxSteps) {
    Work.Assign(Layer);
    return TStrokeEnd::JoinedNewest;
  }
  FFileList.push_back(WriteState(FEditCount, Work));
  Work.Assign(Layer);
  ++FEditCount;
  FEditMaxCount = FEditCount;
  return TStrokeEnd::Recorded;
}

bool THistory::Undo(TBitmap32& Work, TBitmap32& Layer) {
  if (FEditCount == 0) return false;
  // After three strokes files 0, 1 and 2 exist; undo writes 3 and shows 2. A stroke from there
  // rewrites file 2 and sets both counters to 3, so the old file 3 is replaced by the next undo.
  if (FEditCount == FEditMaxCount) FFileList.push_back(WriteState(FEditCount, Layer));
  const TBitmap32& state = ReadMatching(uint16_t(FEditCount - 1), Layer);
  Work.AssignPixels(state);
  Layer.AssignPixels(state);
  --FEditCount;
  return true;
}

bool THistory::Redo(TBitmap32& Work, TBitmap32& Layer) {
  if (FEditCount >= FEditMaxCount) return false;
  const TBitmap32& state = ReadMatching(uint16_t(FEditCount + 1), Layer);
  Work.AssignPixels(state);
  Layer.AssignPixels(state);
  ++FEditCount;
  return true;
}
