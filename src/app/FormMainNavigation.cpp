// Main window: moving around the picture: the View menu's zoom commands and hand scrolling; the
// menus of recent pictures and pen pressure are made here with the others.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "app/FormMain.h"
#include "app/MainWindowRules.h"
#include "app/NavigationRules.h"
#include "paint/ui/BrushLayer.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"

namespace {

QAction* NewAction(QObject* owner, const char* name, const QString& caption, int helpContext,
                   const QList<QKeySequence>& shortcuts = {}) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(name);
  a->setProperty("helpContext", helpContext);
  a->setShortcuts(shortcuts);
  return a;
}

QMenu* NewMenu(const char* name, const QString& caption, QWidget* parent) {
  auto* m = new QMenu(caption, parent);
  m->setObjectName(name);
  return m;
}

}  // namespace

void TFormMain::CreateNavigation() {
  // View, between Edit and Extras. The zoom keys work wherever the focus is.
  MenuView = NewMenu("MenuView", "View", menuBar());
  menuBar()->insertMenu(ools1->menuAction(), MenuView);
  ActionZoomIn = NewAction(this, "ActionZoomIn", "Zoom in", 104,
                           {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  ActionZoomOut = NewAction(this, "ActionZoomOut", "Zoom out", 104, {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  ActionZoomFit =
      NewAction(this, "ActionZoomFit", "Fit to window", 104, {QKeySequence(Qt::CTRL | Qt::Key_0)});
  ActionZoomOriginal =
      NewAction(this, "ActionZoomOriginal", "Actual size (1:1)", 104, {QKeySequence(Qt::CTRL | Qt::Key_1)});
  for (QAction* a : {ActionZoomIn, ActionZoomOut, ActionZoomFit, ActionZoomOriginal}) {
    a->setEnabled(false);
    MenuView->addAction(a);
    addAction(a);
  }
  connect(ActionZoomIn, &QAction::triggered, this, [this] { StepZoom(1); });
  connect(ActionZoomOut, &QAction::triggered, this, [this] { StepZoom(-1); });
  connect(ActionZoomFit, &QAction::triggered, this, [this] { ZoomToFit(); });
  connect(ActionZoomOriginal, &QAction::triggered, this, [this] { ZoomOneToOne(); });

  // File > Open recent, right after Open.
  MenuOpenRecent = NewMenu("MenuOpenRecent", "Open recent", MenuFile);
  MenuOpenRecent->menuAction()->setProperty("helpContext", 1010);
  MenuOpenRecent->setEnabled(false);
  MenuFile->insertMenu(ActionSaveImage, MenuOpenRecent);
  // Another Kosmara window may have opened pictures since.
  connect(MenuOpenRecent, &QMenu::aboutToShow, this, [this] { UpdateRecentMenu(); });

  // Extras > Pen pressure.
  MenuPenPressure = NewMenu("MenuPenPressure", "Pen pressure", ools1);
  ools1->addMenu(MenuPenPressure);
  auto* group = new QActionGroup(MenuPenPressure);
  const std::pair<QAction**, std::pair<const char*, const char*>> entries[] = {
      {&ActionPressureIntensity, {"ActionPressureIntensity", "Changes the intensity"}},
      {&ActionPressureSize, {"ActionPressureSize", "Changes the spot size"}},
      {&ActionPressureOff, {"ActionPressureOff", "Changes nothing"}}};
  const TPenPressure modes[] = {TPenPressure::Intensity, TPenPressure::Size, TPenPressure::Off};
  for (size_t i = 0; i < std::size(entries); ++i) {
    QAction* a = NewAction(this, entries[i].second.first, entries[i].second.second, 300);
    a->setCheckable(true);
    a->setChecked(modes[i] == FBrush.PressureMode);
    group->addAction(a);
    MenuPenPressure->addAction(a);
    connect(a, &QAction::triggered, this, [this, mode = modes[i]] { ChoosePenPressure(mode); });
    *entries[i].first = a;
  }
}

void TFormMain::UpdateNavigationActions(bool pImgLoaded) {
  for (QAction* a : {ActionZoomIn, ActionZoomOut, ActionZoomFit, ActionZoomOriginal})
    a->setEnabled(pImgLoaded);
  if (!pImgLoaded) HoldHandScrollKey(false);
}

// The zoom slider moves to position as a user's move would, about the middle of the view; the
// outline stays where it is.
void TFormMain::ZoomTo(int position) {
  if (!GaugeBarZoom->isEnabled()) return;
  const TPoint centre = BrushLayer->Center();
  SetZoomAbout(position, ViewCentre());
  BrushLayer->SetCenter(centre);
}

void TFormMain::StepZoom(int notches) { ZoomTo(GaugeBarZoom->Position() + notches * WheelZoomStep(120)); }

void TFormMain::ZoomToFit() {
  ZoomTo(FitZoomPosition([this](int p) { return PictureFitsAtZoom(p); }));
}

bool TFormMain::PictureFitsAtZoom(int position) const {
  return ImgView->PictureFitsAt(static_cast<float>(ZoomScale(position)));
}

void TFormMain::ZoomOneToOne() { ZoomTo(0); }

// Both views take the key: with the photograph beside the work, a drag on either side moves both.
void TFormMain::HoldHandScrollKey(bool held) {
  for (TImgView32* view : {ImgView, ImgViewPhotograph})
    if (view) view->SetHandScrollKey(held && FDocument.IsOpen());
}
