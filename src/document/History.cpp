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

THistory::TStrokeEnd THistory::EndStroke(const THistoryState& s) const {
  if (s.EditCount == kMaxSteps) {
    s.Work.Assign(s.Layer);
    return TStrokeEnd::JoinedNewest;
  }
  s.FileList.push_back(WriteState(s.EditCount, s.Work));
  s.Work.Assign(s.Layer);
  ++s.EditCount;
  s.EditMaxCount = s.EditCount;
  return TStrokeEnd::Recorded;
}

bool THistory::Undo(const THistoryState& s) const {
  if (s.EditCount == 0) return false;
  if (s.EditCount == s.EditMaxCount) s.FileList.push_back(WriteState(s.EditCount, s.Layer));
  const TBitmap32& state = ReadMatching(uint16_t(s.EditCount - 1), s.Layer);
  s.Work.AssignPixels(state);
  s.Layer.AssignPixels(state);
  --s.EditCount;
  return true;
}

bool THistory::Redo(const THistoryState& s) const {
  if (s.EditCount >= s.EditMaxCount) return false;
  const TBitmap32& state = ReadMatching(uint16_t(s.EditCount + 1), s.Layer);
  s.Work.AssignPixels(state);
  s.Layer.AssignPixels(state);
  ++s.EditCount;
  return true;
}
