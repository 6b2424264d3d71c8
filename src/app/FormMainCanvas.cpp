// Main window: painting objects, brush outline size, sliders, wheel, pointer and view background.
#include <QCursor>
#include <QTimer>

#include "app/FormMain.h"
#include "app/MainWindowRules.h"
#include "paint/CanvasStripes.h"
#include "paint/ui/BrushLayer.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"

void TFormMain::CreatePaintingObjects() {
  Bmp32WORK = std::make_unique<TBitmap32>();
  Bmp32ORIG = std::make_unique<TBitmap32>();
  DrawLayer = ImgView->AddLayer<TBitmapLayer>();
  BrushLayer = ImgView->AddLayer<TBrushLayer>();
  BrushLayer->SetVisible(false);
  ImgView->OnPaintStage = [this](TImgView32*, TBitmap32& buffer, int stage) {
    ImgViewPaintStage(buffer, stage);
  };
  ImgView->SetScale(1.0f);
  ImgView->PaintStages[0] = TPaintStage{TPaintStageKind::psCustom, 1};
  ImgView->Changed();
  Bmp32WORK->DrawMode = TDrawMode::dmBlend;
  Bmp32WORK->CombineMode = TCombineMode::cmMerge;
}

void TFormMain::UpdateBrushSize() {
  const int s = GaugeBarSpotSize->Position();
  BrushLayer->SetRadius(OutlineRadius(s, ImgView->Scale(), dSpotScale));
  BrushLayer->Changed();
  const size_t i = static_cast<size_t>(iCurrentCategoryIndex);
  if (iCurrentCategoryIndex >= 0 && i < aiSpotSize.size() && i < aiIntensity.size()) {
    aiSpotSize[i] = StoredSpotSize(s, dSpotScale);
    aiIntensity[i] = GaugeBarSpotIntensity->Position();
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
  ImgView->SetScale(static_cast<float>(ZoomScale(GaugeBarZoom->Position())));
  if (DrawLayer->Bitmap.Width() != ImgView->Bitmap.Width() ||
      DrawLayer->Bitmap.Height() != ImgView->Bitmap.Height())
    DrawLayer->Bitmap.SetSizeFrom(ImgView->Bitmap);
  UpdateBrushSize();
}

void TFormMain::GaugeBarSpotSizeChange(TGaugeBar*) {
  CentreOutlineUnlessWheel(isWheel, BrushLayer, ImgView);
  UpdateBrushSize();
}

void TFormMain::GaugeBarSpotIntensityChange(TGaugeBar*) { UpdateBrushSize(); }

bool TFormMain::FormMouseWheel(int delta) {
  isWheel = true;
  GaugeBarZoom->SetPosition(WheelZoomStep(delta) + GaugeBarZoom->Position());
  return false;
}

void TFormMain::AttachCanvasHandlers(bool active) {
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

void TFormMain::ImgViewMouseDown(TMouseButton, TShiftState, int X, int Y) {
  BrushLayer->SetCenter(TPoint{X, Y});
}

void TFormMain::ImgViewMouseMove(TShiftState, int X, int Y) { BrushLayer->SetCenter(TPoint{X, Y}); }

void TFormMain::ImgViewPaintStage(TBitmap32& Buffer, int) {
  ImgView->BeginUpdate();
  FillCanvasStripes(Buffer, ImgView->GetViewportRect(), ImgView->width(), ImgView->PaintRect());
  ImgView->EndUpdate();
}

void TFormMain::TimerPauseTimer() {
  TimerPause->stop();
  ImgView->setEnabled(true);
  const QPoint p = ImgView->viewport()->mapFromGlobal(QCursor::pos());
  BrushLayer->SetCenter(TPoint{p.x(), p.y()});
  BrushLayer->Update();
}
