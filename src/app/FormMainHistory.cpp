// Main window: the end of a stroke, undo and redo, and the history files.
#include <QAction>
#include <QGuiApplication>
#include <cstring>
#include <utility>

#include "app/FormMain.h"
#include "app/MainWindowRules.h"
#include "document/History.h"
#include "platform/core/Services.h"
#include "platform/widgets/BitmapLayer.h"

THistoryState TFormMain::HistoryState() {
  return THistoryState{iEditCount, iEditMaxCount, slTempFileList, *Bmp32WORK, DrawLayer->Bitmap};
}

bool TFormMain::HasUnrecordedPaint() const {
  const TBitmap32& layer = DrawLayer->Bitmap;
  if (layer.Width() != Bmp32WORK->Width() || layer.Height() != Bmp32WORK->Height()) return !layer.Empty();
  if (layer.Empty()) return false;
  return std::memcmp(layer.Bits(), Bmp32WORK->Bits(),
                     size_t(layer.Width()) * layer.Height() * sizeof(TColor32)) != 0;
}

void TFormMain::UpdateHistoryActions() {
  ActionUndo->setEnabled(iEditCount > 0);
  ActionRedo->setEnabled(iEditCount < iEditMaxCount);
  ActionShowUsedProducts->setEnabled(iEditMaxCount > 0);
}

void TFormMain::ImgViewMouseUp(TMouseButton Button, TShiftState, int, int) {
  if (std::exchange(FStrokeEndedEarly, false) && !HasUnrecordedPaint()) return;
  EndStrokeStep(Button == TMouseButton::mbLeft);
}

bool TFormMain::EndStroke() {
  if (!HasUnrecordedPaint()) return true;
  const bool recorded = EndStrokeStep(!RestoreStrokeHeld());
  FStrokeEndedEarly = true;
  return recorded;
}

bool TFormMain::EndStrokeStep(bool byLeftButton) {
  // The picture has changed even when the history cannot take the stroke: closing must ask.
  isSaved = false;
  isEdited = true;
  THistory::TStrokeEnd end;
  try {
    end = THistory(sTempPath).EndStroke(HistoryState());
  } catch (const std::exception& e) {
    // The stroke stays in the picture and goes into the next step that can be written.
    Services().MessageDlg(
        MessageText("HistoryWriteError", "The stroke could not be added to the edit history.") + "\r\n" +
            e.what(),
        TMsgDlgType::mtError, mbOK);
    return false;
  }
  if (end == THistory::TStrokeEnd::Recorded) {
    // A step of the right button restores the photograph: it lays no product, and an entry left
    // at its number by an undone step must not be listed.
    if (byLeftButton)
      AddHistoryRecord();
    else
      RecordStepProduct(HistoryRecord, iEditCount, iEditMaxCount, THistoryRecord{});
  }
  if (iGloss > 0) aGlossMatrix.Clear();
  UpdateHistoryActions();
  if (end == THistory::TStrokeEnd::Recorded && iEditCount == THistory::kMaxSteps)
    Services().MessageDlg(MessageText("HistoryFull",
                                      "The edit history is full (65535 steps). Further strokes "
                                      "are still painted and are undone together with the last step."),
                          TMsgDlgType::mtWarning, mbOK);
  return true;
}

void TFormMain::ActionUndoExecute() { HistoryStep(false); }

void TFormMain::ActionRedoExecute() { HistoryStep(true); }

void TFormMain::HistoryStep(bool forward) {
  if (!EndStroke()) return;
  const THistory history(sTempPath);
  try {
    if (forward ? history.Redo(HistoryState()) : history.Undo(HistoryState())) {
      isSaved = false;
      DrawLayer->Changed();
    }
  } catch (const std::exception& e) {
    const std::string text =
        forward ? MessageText("HistoryRedoError", "The edit history could not be read; nothing was redone.")
                : MessageText("HistoryUndoError",
                              "The edit history could not be read or written; nothing was undone.");
    Services().MessageDlg(text + "\r\n" + e.what(), TMsgDlgType::mtError, mbOK);
  }
  UpdateHistoryActions();
}

void TFormMain::ClearTempFiles() {
  if (!sTempPath.empty()) THistory(sTempPath).Clear();
}
