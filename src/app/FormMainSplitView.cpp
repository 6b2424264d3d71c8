// Main window: seeing before and after. Side by side (Y) shows the photograph as opened in a view
// of its own that follows the work view's scale and scroll both ways; the divider (Shift+Y) shows
// the photograph left of a draggable line inside the work view.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <cmath>

#include "app/FormMain.h"
#include "paint/CanvasStripes.h"
#include "paint/ui/BrushLayer.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/ImgView32.h"
#include "platform/widgets/ImgViewDivider.h"

namespace {

// The view point of `to` showing the picture point that `from` shows at p (both views at the
// same scale).
TPoint SamePicturePoint(const TImgView32& from, const TImgView32& to, TPoint p) {
  const TRect a = from.GetBitmapRect(), b = to.GetBitmapRect();
  return TPoint{p.X - a.Left + b.Left, p.Y - a.Top + b.Top};
}

QAction* ViewModeEntry(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key) {
  auto* a = menu->addAction(caption);
  a->setObjectName(name);
  a->setProperty("helpContext", 300);
  a->setCheckable(true);
  a->setShortcut(key);
  a->setShortcutContext(Qt::WidgetShortcut);  // only shown: the window's key handler acts on it
  return a;
}

}  // namespace

void TFormMain::CreateSplitView() {
  // The photograph's view: the work view's look, without painting.
  ImgViewPhotograph = new TImgView32;
  ImgViewPhotograph->setObjectName("ImgViewPhotograph");
  ImgViewPhotograph->setProperty("helpContext", 300);
  ImgViewPhotograph->setToolTip("The photograph as opened");
  ImgViewPhotograph->setCursor(Qt::CrossCursor);
  ImgViewPhotograph->Color = ImgView->Color;
  ImgViewPhotograph->Bitmap.DrawMode = ImgView->Bitmap.DrawMode;
  ImgViewPhotograph->Bitmap.CombineMode = ImgView->Bitmap.CombineMode;
  ImgViewPhotograph->Bitmap.Resampler = ImgView->Bitmap.Resampler;
  ImgViewPhotograph->PaintStages[0] = TPaintStage{TPaintStageKind::psCustom, 1};
  ImgViewPhotograph->OnPaintStage = [](TImgView32* view, TBitmap32& buffer, int) {
    FillCanvasStripes(buffer, view->GetViewportRect(), view->width(), view->PaintRect());
  };
  // The same picture point in the work view: the photograph's view follows its scroll.
  ImgViewPhotograph->OnMouseWheel = [this](TImgView32* view, TShiftState, int delta, TPoint pointer) {
    FormMouseWheel(delta, SamePicturePoint(*view, *ImgView, pointer));
    return true;
  };
  ImgViewPhotograph->OnMouseMove = [this](TImgView32* view, TShiftState, int x, int y) {
    if (!view->Bitmap.Empty()) BrushLayer->SetCenter(SamePicturePoint(*view, *ImgView, TPoint{x, y}));
  };
  ImgViewPhotograph->OnMouseDown = [this](TImgView32* view, TMouseButton, TShiftState s, int x, int y) {
    ImgViewPhotograph->OnMouseMove(view, s, x, y);
  };
  PhotographOutline = ImgViewPhotograph->AddLayer<TBrushLayer>();
  PhotographOutline->SetVisible(false);
  ImgViewPhotograph->hide();
  Splitter->insertWidget(0, ImgViewPhotograph);
  Splitter->setStretchFactor(0, 1);

  BrushLayer->OnChange = [this] { MirrorOutline(); };
  connect(ImgView, &TImgView32::ScaleChanged, this, [this] { FollowWorkView(); });
  connect(ImgView, &TImgView32::PictureChanged, this, [this] { ShowPhotographPicture(); });
  // A picture smaller than its view is centred in it: a new size moves it under the outlines.
  for (TImgView32* view : {ImgView, ImgViewPhotograph})
    connect(view, &TImgView32::Resized, this, [this] { MirrorOutline(); });
  // Scrolling either view scrolls the other.
  const std::pair<QScrollBar*, QScrollBar*> bars[] = {
      {ImgView->horizontalScrollBar(), ImgViewPhotograph->horizontalScrollBar()},
      {ImgView->verticalScrollBar(), ImgViewPhotograph->verticalScrollBar()}};
  for (const auto& pair : bars) {
    QScrollBar* work = pair.first;
    QScrollBar* photo = pair.second;
    connect(work, &QScrollBar::valueChanged, this, [this, photo](int v) {
      if (FViewMode != TViewMode::SideBySide) return;
      photo->setValue(v);
      MirrorOutline();
    });
    connect(photo, &QScrollBar::valueChanged, this, [this, work](int v) {
      if (FViewMode != TViewMode::SideBySide) return;
      work->setValue(v);
      MirrorOutline();
    });
  }

  ViewDivider = new TImgViewDivider(*ImgView, *DrawLayer);

  // In the View menu, after the zoom commands.
  QMenu* view = MenuView;
  view->addSeparator();
  MenuSplitView =
      ViewModeEntry(view, "MenuSplitView", "Before and after side by side", QKeySequence(Qt::Key_Y));
  MenuDividerView = ViewModeEntry(view, "MenuDividerView", "Before and after with a divider",
                                  QKeySequence(Qt::SHIFT | Qt::Key_Y));
  connect(MenuSplitView, &QAction::triggered, this, [this] { ToggleViewMode(TViewMode::SideBySide); });
  connect(MenuDividerView, &QAction::triggered, this, [this] { ToggleViewMode(TViewMode::Divider); });
}

void TFormMain::ToggleViewMode(TViewMode mode) { SetViewMode(FViewMode == mode ? TViewMode::Single : mode); }

void TFormMain::SetViewMode(TViewMode mode) {
  if (mode != FViewMode) {
    if (FViewMode == TViewMode::SideBySide) {
      ImgViewPhotograph->hide();
      PhotographOutline->SetVisible(false);
      if (!FSplitterSizes.isEmpty()) Splitter->setSizes(FSplitterSizes);
    }
    ViewDivider->SetActive(mode == TViewMode::Divider);
    FViewMode = mode;
    if (mode == TViewMode::SideBySide) {
      // The place she was working on: the brush outline where it is in the view, else the middle.
      const TPoint outline = BrushLayer->Center();
      const bool atOutline = outline.X >= 0 && outline.Y >= 0 && outline.X < ImgView->viewport()->width() &&
                             outline.Y < ImgView->viewport()->height();
      const TPoint place = ImgView->ControlToBitmap(atOutline ? outline : ViewCentre());
      // The work view's width is shared out between the two views.
      FSplitterSizes = Splitter->sizes();
      QList<int> sizes = FSplitterSizes;
      const int width = sizes[1];
      sizes[0] = width / 2;
      sizes[1] = width - width / 2;
      ImgViewPhotograph->show();
      Splitter->setSizes(sizes);
      CentreWorkViewOn(place);
      if (atOutline) BrushLayer->SetCenter(ViewCentre());
      ShowPhotographPicture();
    }
  }
  MenuSplitView->setChecked(FViewMode == TViewMode::SideBySide);
  MenuDividerView->setChecked(FViewMode == TViewMode::Divider);
}

void TFormMain::CentreWorkViewOn(TPoint bitmapPoint) {
  const TRect shown = ImgView->GetBitmapRect();
  const float scale = ImgView->Scale();
  const TPoint centre = ViewCentre();
  const auto at = [scale](int edge, int pixel) { return edge + int(std::floor((pixel + 0.5f) * scale)); };
  ImgView->ScrollBy(at(shown.Left, bitmapPoint.X) - centre.X, at(shown.Top, bitmapPoint.Y) - centre.Y);
}

void TFormMain::ShowPhotographPicture() {
  if (FViewMode != TViewMode::SideBySide) return;
  TBitmap32& picture = ImgViewPhotograph->Bitmap;
  picture.AssignPixels(FDocument.Bmp32ORIG);
  picture.MasterAlpha = 255;
  ImgViewPhotograph->BitmapChanged();
  FollowWorkView();
}

void TFormMain::FollowWorkView() {
  if (FViewMode != TViewMode::SideBySide) return;
  ImgViewPhotograph->SetScale(ImgView->Scale());
  ImgViewPhotograph->horizontalScrollBar()->setValue(ImgView->horizontalScrollBar()->value());
  ImgViewPhotograph->verticalScrollBar()->setValue(ImgView->verticalScrollBar()->value());
  MirrorOutline();
}

void TFormMain::MirrorOutline() {
  if (FViewMode != TViewMode::SideBySide) return;
  PhotographOutline->SetVisible(!ImgViewPhotograph->Bitmap.Empty());
  if (PhotographOutline->Radius() != BrushLayer->Radius()) {
    PhotographOutline->Changed();  // the old, larger square as well
    PhotographOutline->SetRadius(BrushLayer->Radius());
  }
  PhotographOutline->SetCenter(SamePicturePoint(*ImgView, *ImgViewPhotograph, BrushLayer->Center()));
}
