// Main window: painting objects, brush outline size, sliders, wheel, pointer, spots, keys and
// view background.
#include <QCursor>
#include <QKeyEvent>
#include <QTimer>

#include "app/FormMain.h"
#include "app/MainWindowRules.h"
#include "app/NavigationRules.h"
#include "document/ui/FormOpacitySelect.h"
#include "paint/CanvasStripes.h"
#include "paint/Spot.h"
#include "paint/ui/BrushLayer.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"

void TFormMain::CreatePaintingObjects() {
  DrawLayer = ImgView->AddLayer<TBitmapLayer>();
  DrawLayer->Show(FDocument.Drawing);
  BrushLayer = ImgView->AddLayer<TBrushLayer>();
  BrushLayer->SetVisible(false);
  ImgView->OnPaintStage = [this](TImgView32*, TBitmap32& buffer, int stage) {
    ImgViewPaintStage(buffer, stage);
  };
  ImgView->SetScale(1.0f);
  ImgView->PaintStages[0] = TPaintStage{TPaintStageKind::psCustom, 1};
  ImgView->Changed();
}

void TFormMain::UpdateBrushSize() {
  const int s = GaugeBarSpotSize->Position();
  BrushLayer->SetRadius(OutlineRadius(s, ImgView->Scale(), FDocument.dSpotScale));
  BrushLayer->Changed();
  if (const std::optional<size_t> i = FBrush.CurrentCategory()) {
    FBrush.SpotSizeSettings[*i] = s;
    FBrush.SpotSizes[*i] = StoredSpotSize(s, FDocument.dSpotScale);
    FBrush.Intensities[*i] = GaugeBarSpotIntensity->Position();
  }
}

namespace {
// The outline goes to the middle of the view unless a wheel turn set the flag, which it clears.
void CentreOutlineUnlessWheel(bool& isWheel, TBrushLayer* brush, const TImgView32* view) {
  if (isWheel)
    isWheel = false;
  else
    brush->SetCenter(TPoint{view->width() / 2, view->height() / 2});
}
}  // namespace

void TFormMain::GaugeBarZoomChange(TGaugeBar*) {
  CentreOutlineUnlessWheel(isWheel, BrushLayer, ImgView);
  const float before = ImgView->Scale();
  const TRect was = ImgView->GetBitmapRect();
  ImgView->SetScale(static_cast<float>(ZoomScale(GaugeBarZoom->Position())));
  if (FZoomAnchor && ImgView->Scale() != before) {
    const TRect now = ImgView->GetBitmapRect();
    const float after = ImgView->Scale();
    ImgView->ScrollBy(now.Left - AnchoredEdge(FZoomAnchor->X, was.Left, before, after),
                      now.Top - AnchoredEdge(FZoomAnchor->Y, was.Top, before, after));
  }
  UpdateBrushSize();
}

void TFormMain::SetZoomAbout(int position, TPoint anchor) {
  FZoomAnchor = anchor;
  GaugeBarZoom->SetPosition(position);
  FZoomAnchor.reset();
}

TPoint TFormMain::ViewCentre() const {
  return TPoint{ImgView->viewport()->width() / 2, ImgView->viewport()->height() / 2};
}

void TFormMain::GaugeBarSpotSizeChange(TGaugeBar*) {
  CentreOutlineUnlessWheel(isWheel, BrushLayer, ImgView);
  UpdateBrushSize();
}

void TFormMain::GaugeBarSpotIntensityChange(TGaugeBar*) { UpdateBrushSize(); }

bool TFormMain::FormMouseWheel(int delta, std::optional<TPoint> anchor) {
  isWheel = true;
  SetZoomAbout(WheelZoomStep(delta) + GaugeBarZoom->Position(), anchor.value_or(ViewCentre()));
  return false;
}

void TFormMain::AttachCanvasHandlers(bool active) {
  AttachPenHandler(active);
  if (!active) {
    ImgView->OnMouseDown = nullptr;
    ImgView->OnMouseMove = nullptr;
    ImgView->OnMouseUp = nullptr;
    return;
  }
  ImgView->OnMouseDown = [this](TImgView32*, TMouseButton b, TShiftState s, int x, int y) {
    ImgViewMouseDown(b, s, x, y);
  };
  ImgView->OnMouseMove = [this](TImgView32*, TShiftState s, int x, int y) { ImgViewMouseMove(s, x, y); };
  ImgView->OnMouseUp = [this](TImgView32*, TMouseButton b, TShiftState s, int x, int y) {
    ImgViewMouseUp(b, s, x, y);
  };
}

// A press acts as a move: the button pressed is not consulted, only what the shift state holds.
void TFormMain::ImgViewMouseDown(TMouseButton, TShiftState Shift, int X, int Y) {
  ImgViewMouseMove(Shift, X, Y);
}

// A spot only with exactly one button held: a key, a second button or the double-click flag
// suppresses it.
void TFormMain::ImgViewMouseMove(TShiftState Shift, int X, int Y) {
  BrushLayer->SetCenter(TPoint{X, Y});
  if (Shift == ssLeft)
    PaintSpotAt(X, Y, true);
  else if (Shift == ssRight)
    PaintSpotAt(X, Y, false);
}

void TFormMain::PaintSpotAt(int X, int Y, bool Paint) {
  const std::optional<TSpotParams> spot =
      FBrush.Spot(ImgView->ControlToBitmap(TPoint{X, Y}), SpotRadius(BrushLayer->Radius(), ImgView->Scale()),
                  Paint, GaugeBarSpotIntensity->Position());
  if (spot) DrawLayer->BitmapAreaChanged(FDocument.PaintSpot(*spot));
}

void TFormMain::ImgViewPaintStage(TBitmap32& Buffer, int) {
  ImgView->BeginUpdate();
  FillCanvasStripes(Buffer, ImgView->GetViewportRect(), ImgView->width(), ImgView->PaintRect());
  ImgView->EndUpdate();
}

void TFormMain::StepSpotSize(int steps) {
  if (!GaugeBarSpotSize->isEnabled()) return;
  // The slider's handler puts the outline in the middle of the view; a key leaves it under the pointer.
  const TPoint centre = BrushLayer->Center();
  GaugeBarSpotSize->SetPosition(GaugeBarSpotSize->Position() + steps * GaugeBarSpotSize->LargeChange);
  BrushLayer->SetCenter(centre);
}

void TFormMain::ShowOriginal(bool show) {
  if (show == FOriginalShown) return;
  FOriginalShown = show;
  DrawLayer->SetVisible(!show);
  // A hidden layer takes no opacity from the comparison window, so it takes the present one back.
  if (!show && FormOpacitySelect) SetDrawLayerOpacity(FormOpacitySelect->Opacity());
}

// Keys that no control used reach the window. Auto-repeat sends a held "\" as press and release
// pairs; only the first press and the last release count.
void TFormMain::keyPressEvent(QKeyEvent* event) {
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  switch (plain ? event->key() : 0) {
    case Qt::Key_BracketLeft:
      StepSpotSize(-1);
      break;
    case Qt::Key_BracketRight:
      StepSpotSize(1);
      break;
    case Qt::Key_Backslash:
      if (!event->isAutoRepeat() && !FOriginalShown) {
        FOriginalKey = event->nativeScanCode();
        ShowOriginal(true);
      }
      break;
    case Qt::Key_Space:
      if (!event->isAutoRepeat()) HoldHandScrollKey(true);
      break;
    case Qt::Key_Y:
      if (!event->isAutoRepeat())
        ToggleViewMode(event->modifiers() & Qt::ShiftModifier ? TViewMode::Divider : TViewMode::SideBySide);
      break;
    default:
      QMainWindow::keyPressEvent(event);
      return;
  }
  event->accept();
}

// The key that showed the photograph ends it by its scan code, whatever the modifiers make of it
// by then: "\" is AltGr+ß on a German keyboard, and AltGr let go first turns the release into ß.
void TFormMain::keyReleaseEvent(QKeyEvent* event) {
  const bool original = event->key() == Qt::Key_Backslash ||
                        (FOriginalShown && FOriginalKey != 0 && event->nativeScanCode() == FOriginalKey);
  if (!original && event->key() != Qt::Key_Space) return QMainWindow::keyReleaseEvent(event);
  if (event->isAutoRepeat()) return event->accept();
  if (original)
    ShowOriginal(false);
  else
    HoldHandScrollKey(false);
  event->accept();
}

// A window that loses the focus never hears the release of a held key.
void TFormMain::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
    ShowOriginal(false);
    HoldHandScrollKey(false);
  }
  QMainWindow::changeEvent(event);
}

void TFormMain::TimerPauseTimer() {
  TimerPause->stop();
  ImgView->setEnabled(true);
  const QPoint p = ImgView->viewport()->mapFromGlobal(QCursor::pos());
  BrushLayer->SetCenter(TPoint{p.x(), p.y()});
  BrushLayer->Update();
}
