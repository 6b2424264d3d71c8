// Main window: the end of a stroke, undo and redo; the document keeps the rules and the files.
#include <QAction>

#include "app/ErrorMessages.h"
#include "app/FormMain.h"
#include "platform/core/Services.h"
#include "platform/widgets/BitmapLayer.h"

void TFormMain::UpdateHistoryActions() {
  ActionUndo->setEnabled(Document.CanUndo());
  ActionRedo->setEnabled(Document.CanRedo());
  ActionShowUsedProducts->setEnabled(Document.IsOpen() && Document.HasSteps());
  UpdateWindowTitle();
}

void TFormMain::ImgViewMouseUp(TMouseButton Button, TShiftState, int, int) {
  EndStrokeStep(Button == TMouseButton::mbLeft, false);
}

bool TFormMain::EndStroke() {
  if (!Document.HasUnrecordedPaint()) return true;
  return EndStrokeStep(!RestoreStrokeHeld(), true);
}

bool TFormMain::EndStrokeStep(bool byLeftButton, bool held) {
  const auto product = [this] { return SelectedProductRecord(); };
  TDocument::TStrokeEnd end;
  try {
    end = held ? Document.EndHeldStroke(byLeftButton, product, iGloss > 0)
               : Document.ReleaseStroke(byLeftButton, product, iGloss > 0);
  } catch (const std::exception& e) {
    // The stroke stays in the picture and goes into the next step that can be written.
    Services().MessageDlg(MessageFor(e, TErrorTask::AddStroke), TMsgDlgType::mtError, mbOK);
    UpdateHistoryActions();
    return false;
  }
  UpdateHistoryActions();
  if (end == TDocument::TStrokeEnd::Recorded && Document.HistoryFull())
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
  try {
    if (forward ? Document.Redo() : Document.Undo()) DrawLayer->Changed();
  } catch (const std::exception& e) {
    Services().MessageDlg(MessageFor(e, forward ? TErrorTask::Redo : TErrorTask::Undo), TMsgDlgType::mtError,
                          mbOK);
  }
  UpdateHistoryActions();
}
