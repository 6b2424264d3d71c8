// Main window: a graphics tablet's pen on the canvas and the pen-pressure setting.
#include <QAction>
#include <QGuiApplication>
#include <utility>

#include "app/ErrorMessages.h"
#include "app/FormMain.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageTexts.h"
#include "platform/core/Services.h"
#include "platform/widgets/ImgView32.h"

// While attached, each pen event goes to ImgViewTablet, whose result is handed back to the view;
// passing false empties the callback.
void TFormMain::AttachPenHandler(bool active) {
  if (active)
    ImgView->OnTablet = [this](TImgView32*, const TTabletInput& in) { return ImgViewTablet(in); };
  else
    ImgView->OnTablet = nullptr;
}

// Pen input is replayed through the mouse handlers, so a pen stroke and a mouse stroke take the
// same path.
bool TFormMain::ImgViewTablet(const TTabletInput& input) {
  TShiftState shift = input.Shift;
  TMouseButton button = input.Button;
  if (input.Eraser) {
    // The eraser end's tip is the right button.
    if (shift & ssLeft) shift = (shift & ~ssLeft) | ssRight;
    // A move passes on only the held buttons, a press or release also the button itself, so both
    // are translated.
    if (button == TMouseButton::mbLeft) button = TMouseButton::mbRight;
  }
  // The mouse handlers have no pressure parameter; the value reaches them through FBrush and must
  // be set before the call.
  FBrush.Pressure = input.Pressure;
  switch (input.Kind) {
    case TTabletInput::TKind::Press:
      // Set before the handler runs, so that RestoreStrokeHeld already answers true during the
      // press.
      if (input.Eraser && button == TMouseButton::mbRight) FPenErasing = true;
      ImgViewMouseDown(button, shift, input.X, input.Y);
      break;
    case TTabletInput::TKind::Move:
      ImgViewMouseMove(shift, input.X, input.Y);
      break;
    case TTabletInput::TKind::Release:
      ImgViewMouseUp(button, shift, input.X, input.Y);
      // Cleared only after the handler, which still sees the stroke as held while it ends it.
      if (button == TMouseButton::mbRight) FPenErasing = false;
      break;
  }
  // Without this a later mouse stroke would paint with the pen's last pressure.
  FBrush.Pressure.reset();
  return true;
}

bool TFormMain::RestoreStrokeHeld() const {
  // The comparison is exact: left and right held together do not count as a restore stroke.
  return FPenErasing || QGuiApplication::mouseButtons() == Qt::RightButton;
}

void TFormMain::ChoosePenPressure(TPenPressure mode) {
  FBrush.PressureMode = mode;  // holds for this run even when it cannot be kept
  ActionPressureIntensity->setChecked(mode == TPenPressure::Intensity);
  ActionPressureSize->setChecked(mode == TPenPressure::Size);
  ActionPressureOff->setChecked(mode == TPenPressure::Off);
  try {
    TIniFile(sIniFileName).WriteString("Pen", "Pressure", PenPressureName(mode));
  } catch (const EFileError& e) {
    Services().MessageDlg(MessageFor(e, TErrorTask::WriteSettings), TMsgDlgType::mtError, mbOK);
  }
}

void TFormMain::RestoreNavigationSettings() {
  // A missing key reads as an empty string, and PenPressureNamed picks the mode for it.
  FBrush.PressureMode = PenPressureNamed(TIniFile(sIniFileName).ReadString("Pen", "Pressure", ""));
  ActionPressureIntensity->setChecked(FBrush.PressureMode == TPenPressure::Intensity);
  ActionPressureSize->setChecked(FBrush.PressureMode == TPenPressure::Size);
  ActionPressureOff->setChecked(FBrush.PressureMode == TPenPressure::Off);
  UpdateRecentMenu();
}
