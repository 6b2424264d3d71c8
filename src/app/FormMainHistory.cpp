// Main window: the end of a stroke, undo and redo; the document keeps the rules and the files.
#include <QAction>

#include "app/ErrorMessages.h"
#include "app/FormMain.h"
#include "platform/core/Services.h"
#include "platform/widgets/BitmapLayer.h"

// Closes strokes into history steps, walks back and forth through them, and keeps the actions and
// the title in line with the document. A mouse release goes straight to EndStrokeStep; undo, redo
// and SaveImage call EndStroke, which first records paint that is still pending. Both
// EndStrokeStep and HistoryStep refresh the actions after a failure too.
void TFormMain::UpdateHistoryActions() {
  ActionUndo->setEnabled(FDocument.CanUndo());
  ActionRedo->setEnabled(FDocument.CanRedo());
  ActionShowUsedProducts->setEnabled(FDocument.IsOpen() && FDocument.HasSteps());
  UpdateWindowTitle();
}

void TFormMain::ImgViewMouseUp(TMouseButton Button, TShiftState, int, int) {
  EndStrokeStep(Button == TMouseButton::mbLeft, false);
}

bool TFormMain::EndStroke() {
  if (!FDocument.HasUnrecordedPaint()) return true;
  // No button release tells the kind of stroke here, so it counts as a left button stroke unless a
  // restore stroke is held.
  return EndStrokeStep(!RestoreStrokeHeld(), true);
}

bool TFormMain::EndStrokeStep(bool byLeftButton, bool held) {
  const TProduct* selected = SelectedProduct();
  const std::optional<THistoryRecord> record =
      selected ? std::optional(selected->Record(FBrush.Category)) : std::nullopt;
  // Points into the local record, or is null when no product is selected.
  const THistoryRecord* product = record ? &*record : nullptr;
  TDocument::TStrokeEnd end;
  try {
    end = held ? FDocument.EndHeldStroke(byLeftButton, product, FBrush.Gloss > 0)
               : FDocument.ReleaseStroke(byLeftButton, product, FBrush.Gloss > 0);
  } catch (const std::exception& e) {
    // The stroke stays in the picture and goes into the next step that can be written.
    Services().MessageDlg(MessageFor(e, TErrorTask::AddStroke), TMsgDlgType::mtError, mbOK);
    UpdateHistoryActions();
    return false;
  }
  UpdateHistoryActions();
  // Asked only after a step was recorded, so a release that records nothing does not bring up the
  // message.
  if (end == TDocument::TStrokeEnd::Recorded && FDocument.HistoryFull())
    Services().MessageDlg(MessageText("HistoryFull",
                                      "The edit history is full (65535 steps). Further strokes "
                                      "are still painted and are undone together with the last step."),
                          TMsgDlgType::mtWarning, mbOK);
  return true;
}

void TFormMain::ActionUndoExecute() { HistoryStep(false); }

void TFormMain::ActionRedoExecute() { HistoryStep(true); }

void TFormMain::HistoryStep(bool forward) {
  // Undo must not run over paint that could not be recorded, so a failed EndStroke, which has
  // shown its message, stops here.
  if (!EndStroke()) return;
  try {
    if (forward ? FDocument.Redo() : FDocument.Undo()) DrawLayer->Changed();
  } catch (const std::exception& e) {
    Services().MessageDlg(MessageFor(e, forward ? TErrorTask::Redo : TErrorTask::Undo), TMsgDlgType::mtError,
                          mbOK);
  }
  UpdateHistoryActions();
}
