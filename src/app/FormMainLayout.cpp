// Main window: controls, menus, actions and the enabling of everything that needs a picture.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>
#include <utility>

#include "app/FormMain.h"
#include "app/MainWindowRules.h"
#include "app/ThemedIcons.h"
#include "app/ToolBarButton.h"
#include "document/ui/FormOpacitySelect.h"
#include "help/ui/FormAbout.h"
#include "paint/ui/BrushLayer.h"
#include "palette/GlyphRules.h"
#include "platform/core/MessageTexts.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/ButtonCategory.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/FileDialogCompletion.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImageList.h"
#include "platform/widgets/ImgView32.h"

namespace {

// Pixels between the category list and the product picture under it.
constexpr int kProductPictureGap = 15;

// The texts of the slider values: a percentage, and a zoom position in percent of the picture's
// size.
QString PercentText(int percent) { return QString("%1%").arg(percent); }
// The slider position is not a percentage itself; ZoomPercent converts it first. The signature
// matches PercentText, so CreateToolBar can keep both in one table of function pointers.
QString ZoomValueText(int position) { return PercentText(ZoomPercent(position)); }

// The owner becomes the Qt parent and deletes the action. Nothing is connected here, and a
// shortcut works only after the action was added to a widget; CreateActions does both afterwards.
QAction* MakeAction(QObject* owner, const char* name, const QString& caption, int helpContext,
                    std::optional<TActionIcon> icon = std::nullopt,
                    const QList<QKeySequence>& shortcuts = {}) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(name);
  a->setProperty("helpContext", helpContext);
  if (icon) a->setIcon(ThemedActionIcon(*icon));
  // The first key of the list is the one a menu shows beside the entry; the others trigger the
  // action just the same. An empty list leaves the action without a key.
  a->setShortcuts(shortcuts);
  return a;
}

// One filter of the open and save dialogs: its name's message key, the English name, and the
// patterns.
struct TDialogFilter {
  // Looked up by MessageText, which gets the English name along with it.
  const char* Key;
  const char* Name;
  // Several patterns are separated by spaces, the form Qt expects between the parentheses of a
  // name filter.
  const char* Patterns;
};

// Holds the patterns of all the single formats below, so a new format has to be added here as well
// as to kOpenFilters. It stands first there, which makes it the filter the open dialog begins
// with.
constexpr TDialogFilter kAllPictures{
    "FilterAllPictures", "All pictures",
    "*.avif *.bmp *.heic *.heif *.ico *.jpeg *.jpg *.pbm *.pcx *.pgm *.png *.ppm *.tga *.tif *.webp"};
constexpr TDialogFilter kAvif{"FilterAvif", "AV1 Image File Format", "*.avif"};
constexpr TDialogFilter kBmp{"FilterBitmaps", "Bitmaps", "*.bmp"};
constexpr TDialogFilter kHeif{"FilterHeif", "High Efficiency Image File Format", "*.heic *.heif"};
constexpr TDialogFilter kIco{"FilterIcons", "Icons", "*.ico"};
// Kept apart from kJpg: in the save dialog each entry stands for exactly one file ending.
constexpr TDialogFilter kJpeg{"FilterJpeg", "JPEG-Graphics", "*.jpeg"};
constexpr TDialogFilter kJpg{"FilterJpg", "JPG-Graphics", "*.jpg"};
constexpr TDialogFilter kPbm{"FilterPbm", "Portable Bitmap", "*.pbm"};
constexpr TDialogFilter kPcx{"FilterPcx", "Zsoft Paintbrush", "*.pcx"};
constexpr TDialogFilter kPgm{"FilterPgm", "Portable Graymap", "*.pgm"};
constexpr TDialogFilter kPng{"FilterPng", "Portable Network Graphics", "*.png"};
constexpr TDialogFilter kPpm{"FilterPpm", "Portable Pixelmap", "*.ppm"};
constexpr TDialogFilter kTga{"FilterTga", "Truevision Targa", "*.tga"};
constexpr TDialogFilter kTif{"FilterTif", "Tagged Image File Format", "*.tif"};
constexpr TDialogFilter kWebp{"FilterWebp", "WebP", "*.webp"};
constexpr TDialogFilter kAllFiles{"FilterAllFiles", "All files", "*"};

// Phone pictures (HEIC, AVIF, WebP) open but are not saved.
const TDialogFilter kOpenFilters[] = {kAllPictures, kAvif, kBmp, kHeif, kIco, kJpeg, kJpg,  kPbm,
                                      kPcx,         kPgm,  kPng, kPpm,  kTga, kTif,  kWebp, kAllFiles};
// The third, "*.jpg", is the one the save dialog starts with.
const TDialogFilter kSaveFilters[] = {kBmp, kJpeg, kJpg, kPbm, kPgm, kPng, kPpm, kTga, kTif};

// Qt's name filters, "Name (patterns)", with the names in the language in use.
template <size_t N>
QStringList NameFilters(const TDialogFilter (&filters)[N]) {
  // The array's length is deduced, so both tables go through the same code and keep their order.
  // The names are looked up at each call; a list made earlier keeps its old language, which is why
  // ApplyDialogFilters builds new ones.
  QStringList out;
  // With the English name, kTif becomes "Tagged Image File Format (*.tif)". Both texts go into one
  // arg call, which replaces the markers in a single pass, so a percent sign in a translated name
  // is not taken for a marker.
  for (const TDialogFilter& f : filters)
    out << QString("%1 (%2)").arg(QString::fromStdString(MessageText(f.Key, f.Name)), f.Patterns);
  return out;
}

}  // namespace

// Has to run before CreateMenus and CreateToolBar, which put the action pointers set here into
// menus and buttons. All objects are children of the window and go with it.
void TFormMain::CreateActions() {
  ActionList1 = new QObject(this);
  ActionList1->setObjectName("ActionList1");
  ImageList1 = new QObject(this);  // the tool-bar images come with the actions (ActionIcons)
  ImageList1->setObjectName("ImageList1");
  ImageList2 = new QObject(this);
  ImageList2->setObjectName("ImageList2");
  ActionOpenImage =
      MakeAction(this, "ActionOpenImage", "Open image", 1010, TActionIcon::Open, {QKeySequence("Ctrl+O")});
  ActionSaveImage =
      MakeAction(this, "ActionSaveImage", "Save image", 1010, TActionIcon::Save, {QKeySequence("Ctrl+S")});
  ActionUndo =
      MakeAction(this, "ActionUndo", "Undo changes", 1030, TActionIcon::Undo, {QKeySequence("Ctrl+Z")});
  // Ctrl+R first: the menu shows it; the keys other programs redo with work as well.
  ActionRedo = MakeAction(this, "ActionRedo", "ActionRedo", 1030, TActionIcon::Redo,
                          {QKeySequence("Ctrl+R"), QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});
  // The Edit menu names these two in words of its own; the tool buttons show the actions' captions.
  const std::pair<QAction*, std::pair<const char*, const char*>> ownMenuCaptions[] = {
      {ActionUndo, {"MenuUndo", "Undo"}}, {ActionRedo, {"MenuRedo", "Redo"}}};
  for (const auto& [action, entry] : ownMenuCaptions) {
    // The caption must be copied to the icon text before setText replaces it. For ActionUndo the
    // icon text becomes "Undo changes", which a tool button shows, and the text becomes "Undo",
    // which the menu shows. In the other order both would read "Undo".
    action->setIconText(action->text());
    action->setText(entry.second);
    // Keeps the message key of the menu's wording with the action, since that wording differs from
    // the caption the action was made with.
    action->setProperty(kMenuEntryName, entry.first);
  }
  ActionQuit = MakeAction(this, "ActionQuit", "Quit", 1040, TActionIcon::Quit, {QKeySequence("Ctrl+Q")});
  ActionLoadPalette = MakeAction(this, "ActionLoadPalette", "ActionLoadPalette", 1070);
  ActionShowFormOpacitySelect = MakeAction(this, "ActionShowFormOpacitySelect", "ActionShowFormOpacity", 1080,
                                           TActionIcon::ComparisonWindow);
  ActionSaveSpot = MakeAction(this, "ActionSaveSpot", "ActionSaveSpot", 1090, TActionIcon::SaveSpot);
  ActionSaveOptions = MakeAction(this, "ActionSaveOptions", "ActionSaveOptions", 1010);
  ActionHelp =
      MakeAction(this, "ActionHelp", "ActionHelp", 1100, TActionIcon::Help, {QKeySequence(Qt::Key_F1)});
  ActionContextHelp =
      MakeAction(this, "ActionContextHelp", "ActionContextHelp", 1110, TActionIcon::ContextHelp);
  ActionShowUsedProducts =
      MakeAction(this, "ActionShowUsedProducts", "ActionShowUsedProducts", 1120, TActionIcon::UsedProducts);
  MenuAbout = MakeAction(this, "MenuAbout", "About", 0, TActionIcon::About);
  // Nothing has been painted yet. UpdateControls does not set these two from its flag either, but
  // leaves them to UpdateHistoryActions.
  ActionUndo->setEnabled(false);
  ActionRedo->setEnabled(false);
  // Enabled once a stroke was painted (UpdateHistoryActions).
  ActionShowUsedProducts->setEnabled(false);
  // One action per command, in the menu and on the tool bar alike: each key has one owner, the
  // window, and works wherever the focus is (also on the menu bar after the menus were used).
  for (QAction* a : {ActionOpenImage, ActionSaveImage, ActionUndo, ActionRedo, ActionQuit, ActionHelp})
    addAction(a);

  // The menu entry, the tool button and the key all end in the same handler, and a disabled action
  // triggers none of them. With the window as context object, Qt drops the connections when the
  // window is destroyed.
  connect(ActionOpenImage, &QAction::triggered, this, [this] { ActionOpenImageExecute(); });
  connect(ActionSaveImage, &QAction::triggered, this, [this] { ActionSaveImageExecute(); });
  connect(ActionUndo, &QAction::triggered, this, [this] { ActionUndoExecute(); });
  connect(ActionRedo, &QAction::triggered, this, [this] { ActionRedoExecute(); });
  connect(ActionSaveSpot, &QAction::triggered, this, [this] { ActionSaveSpotExecute(); });
  connect(ActionSaveOptions, &QAction::triggered, this, [this] { ActionSaveOptionsExecute(); });
  connect(ActionQuit, &QAction::triggered, this, [this] { ActionQuitExecute(); });
  connect(ActionLoadPalette, &QAction::triggered, this, [this] { ActionLoadPaletteExecute(); });
  connect(ActionShowUsedProducts, &QAction::triggered, this, [this] { ActionShowUsedProductsExecute(); });
  connect(ActionShowFormOpacitySelect, &QAction::triggered, this, [this] {
    // Tested at each trigger, not when connecting, so the form may be created after the actions.
    if (FormOpacitySelect) FormOpacitySelect->ShowBeside(*this);
  });
  connect(MenuAbout, &QAction::triggered, this, [this] { MenuAboutClick(); });
}

// Needs the actions from CreateActions. The order of the addMenu calls is the order on the menu
// bar.
void TFormMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");
  auto addMenu = [&](const char* name, const QString& caption) {
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(name);
    return m;
  };
  // The menus' entries are the actions themselves, so that a key has one owner.
  MenuFile = addMenu("MenuFile", "File");
  MenuFile->addAction(ActionOpenImage);
  MenuFile->addAction(ActionSaveImage);
  MenuFile->addSeparator()->setObjectName("N4");
  MenuFile->addAction(ActionQuit);
  MenuEdit = addMenu("MenuEdit", "Edit");
  MenuEdit->addAction(ActionUndo);
  MenuEdit->addAction(ActionRedo);
  ools1 = addMenu("ools1", "Extras");
  ools1->addAction(ActionShowFormOpacitySelect);
  ools1->addAction(ActionSaveSpot);
  ools1->addAction(ActionSaveOptions);
  ools1->addAction(ActionShowUsedProducts);
  MenuHelp = addMenu("MenuHelp", "Help");
  MenuHelp->addAction(ActionHelp);
  MenuHelp->addAction(ActionContextHelp);
  MenuHelp->addSeparator()->setObjectName("N2");
  MenuHelp->addAction(MenuAbout);
  // Comes last, when the menu bar, its four menus and the actions are all there.
  CreateNavigation();
}

// Builds one slider with its caption and value, and hands the three widgets back through the
// reference parameters. They are children of the returned panel, which has no parent until
// CreateToolBar adds it to the tool bar. The value label stays empty until ShowSliderValues fills
// it.
QWidget* TFormMain::CreateSliderPanel(const char* panelName, const char* barName, const char* labelName,
                                      const QString& caption, TGaugeBar*& bar, QLabel*& label,
                                      QLabel*& value) {
  auto* panel = new QWidget;
  panel->setObjectName(panelName);
  bar = new TGaugeBar(panel);
  bar->setObjectName(barName);
  // Centred in the panel's 137 pixels: 8 + 121 + 8. It ends at 22, which leaves 6 pixels above the
  // caption row at 28.
  bar->setGeometry(8, 6, 121, 16);
  // The slider and its labels stay disabled until UpdateControls is called with a picture loaded.
  bar->setEnabled(false);
  // Shared by the sliders; CreateToolBar overwrites it for the intensity slider.
  bar->setProperty("helpContext", 104);
  // Caption and value fill the bottom 16 pixels, or as many as a line of the window's font needs;
  // a layout keeps them centred together whatever the caption's language.
  auto* row = new QWidget(panel);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(4);
  label = new QLabel(caption, row);
  label->setObjectName(labelName);
  value = new QLabel(row);
  // Derived from the caption's name, for example "LabelZoomValue" from "LabelZoom".
  value->setObjectName(QString(labelName) + "Value");
  for (QLabel* l : {label, value}) {
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setEnabled(false);
  }
  // Equal stretches on both sides take up the spare width and so keep caption and value in the
  // middle.
  rowLayout->addStretch(1);
  rowLayout->addWidget(label);
  rowLayout->addWidget(value);
  rowLayout->addStretch(1);
  // A font 14 pixels high gives a row of 16 and a panel of 44; one 20 pixels high gives 20 and 48.
  const int labelHeight = std::max(16, label->fontMetrics().height());
  row->setGeometry(0, 28, 137, labelHeight);
  panel->setFixedSize(137, 28 + labelHeight);
  return panel;
}

// Rewrites all three values whichever slider moved, so all three panels must exist before the
// first call. CreateToolBar therefore connects it only after making them.
void TFormMain::ShowSliderValues() {
  LabelZoomValue->setText(ZoomValueText(GaugeBarZoom->Position()));
  LabelSpotSizeValue->setText(QString::number(GaugeBarSpotSize->Position()));
  LabelSpotIntesityValue->setText(PercentText(GaugeBarSpotIntensity->Position()));
}

// Needs the actions from CreateActions. CoolBar1 is made without a parent; CreateWorkArea places
// it in the window's layout and so has to run later.
void TFormMain::CreateToolBar() {
  CoolBar1 = new QFrame;
  CoolBar1->setObjectName("CoolBar1");
  CoolBar1->setProperty("helpContext", 500);
  // At least 51 pixels high, and as high as the tool bar with its style's margins needs, so that
  // nothing in it is cut off.
  CoolBar1->setMinimumHeight(51);
  CoolBar1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  CoolBar1->setFrameShape(QFrame::StyledPanel);
  auto* coolLayout = new QHBoxLayout(CoolBar1);
  coolLayout->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(CoolBar1);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setIconSize(QSize(24, 24));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  ToolBar1->setMinimumHeight(44);
  coolLayout->addWidget(ToolBar1);

  // The default action gives the button its caption, icon and enabled state, so enabling or
  // disabling the action is enough for the button too. FitCaption runs last, once caption, icon
  // size and button size are set.
  auto addButton = [&](const char* name, QAction* action) {
    auto* b = new TToolBarButton(font());
    b->setObjectName(name);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(75, 44);
    ToolBar1->addWidget(b);
    b->FitCaption();
    return b;
  };
  ToolButtonOpen = addButton("ToolButtonOpen", ActionOpenImage);
  ToolButtonSave = addButton("ToolButtonSave", ActionSaveImage);
  // A plain gap of 8 pixels between the file buttons and the history buttons, without the line a
  // separator would draw.
  auto* sep = new QWidget;
  sep->setObjectName("ToolButton4");
  sep->setFixedWidth(8);
  ToolBar1->addWidget(sep);
  ToolButtonUndo = addButton("ToolButtonUndo", ActionUndo);
  ToolButtonRedo = addButton("ToolButtonRedo", ActionRedo);

  PanelZoom = CreateSliderPanel("PanelZoom", "GaugeBarZoom", "LabelZoom", "Zoom", GaugeBarZoom, LabelZoom,
                                LabelZoomValue);
  // The limits are set before the position, so that the start value lies within them. The range is
  // symmetric, which puts 0 in the middle.
  GaugeBarZoom->SetMin(-80);
  GaugeBarZoom->SetMax(80);
  GaugeBarZoom->SetPosition(0);
  GaugeBarZoom->LargeChange = 1;
  PanelSpotSize = CreateSliderPanel("PanelSpotSize", "GaugeBarSpotSize", "LabelSpotSize", "Spot size",
                                    GaugeBarSpotSize, LabelSpotSize, LabelSpotSizeValue);
  GaugeBarSpotSize->SetMax(300);
  GaugeBarSpotSize->SetMin(5);
  GaugeBarSpotSize->SetPosition(75);
  GaugeBarSpotSize->LargeChange = 10;
  PanelSpotIntensity =
      CreateSliderPanel("PanelSpotIntensity", "GaugeBarSpotIntensity", "LabelSpotIntesity", "Intensity",
                        GaugeBarSpotIntensity, LabelSpotIntesity, LabelSpotIntesityValue);
  // The range is the one TGaugeBar starts with; the label widths below are measured from Min and
  // Max, so they follow it.
  GaugeBarSpotIntensity->SetPosition(50);
  GaugeBarSpotIntensity->setProperty("helpContext", 105);
  // Each value label is as wide as the end of its range that needs the most room, so that the
  // caption beside it stands still while the slider moves.
  const std::tuple<TGaugeBar*, QLabel*, QString (*)(int)> values[] = {
      {GaugeBarZoom, LabelZoomValue, ZoomValueText},
      {GaugeBarSpotSize, LabelSpotSizeValue, [](int p) { return QString::number(p); }},
      {GaugeBarSpotIntensity, LabelSpotIntesityValue, PercentText}};
  // For the spot size, "5" and "300" are measured and the label gets the width of "300". Only the
  // two ends are measured, so a new text function must be at its widest at one of them.
  for (const auto& [bar, label, text] : values) {
    const QFontMetrics metrics = label->fontMetrics();
    label->setFixedWidth(
        std::max(metrics.horizontalAdvance(text(bar->Min())), metrics.horizontalAdvance(text(bar->Max()))));
    // PositionChanged only refreshes the texts; the effect of a slider on the picture or brush
    // goes through OnChange below.
    connect(bar, &TGaugeBar::PositionChanged, this, [this] { ShowSliderValues(); });
  }
  // The start positions were set before the connections were made, so the first texts have to be
  // written by hand.
  ShowSliderValues();
  for (QWidget* p : {PanelZoom, PanelSpotSize, PanelSpotIntensity}) ToolBar1->addWidget(p);
  ToolBar1->addSeparator()->setObjectName("ToolButton5");

  // Assigned after the start positions were set, so those SetPosition calls cannot reach the
  // handlers while the window is still being built.
  GaugeBarZoom->OnChange = [this](TGaugeBar* s) { GaugeBarZoomChange(s); };
  GaugeBarSpotSize->OnChange = [this](TGaugeBar* s) { GaugeBarSpotSizeChange(s); };
  GaugeBarSpotIntensity->OnChange = [this](TGaugeBar* s) { GaugeBarSpotIntensityChange(s); };
}

void TFormMain::CreateStatusBar() {
  StatusBar = statusBar();
  StatusBar->setObjectName("StatusBar");
  StatusBar->setProperty("helpContext", 106);
  StatusBar->setFixedHeight(19);
  StatusBar->setSizeGripEnabled(false);
  // The table, the loop's bound and StatusPanels belong together: another panel needs a place in
  // each of them.
  const int widths[5] = {250, 130, 100, 100, 80};
  for (int i = 0; i < 5; ++i) {
    StatusPanels[i] = new QLabel;
    StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    StatusPanels[i]->setTextFormat(Qt::PlainText);  // the picture's file name
    StatusPanels[i]->setFixedWidth(widths[i]);
    StatusBar->addWidget(StatusPanels[i]);
  }
}

// Needs CoolBar1 from CreateToolBar. Most widgets here are made without a parent and get one when
// they are added to a layout or splitter, or through setCentralWidget.
void TFormMain::CreateWorkArea() {
  auto* central = new QWidget;
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(CoolBar1);

  Splitter = new QSplitter(Qt::Horizontal);
  Splitter->setObjectName("Splitter");
  Splitter->setOpaqueResize(true);
  // Neither side can be dragged shut, so the right panel never gets narrower than its minimum
  // width of 150.
  Splitter->setChildrenCollapsible(false);
  // The stretch gives the splitter all the height that CoolBar1, fixed vertically, leaves over.
  v->addWidget(Splitter, 1);

  ImgView = new TImgView32;
  ImgView->setObjectName("ImgView");
  ImgView->setProperty("helpContext", 300);
  ImgView->setCursor(Qt::CrossCursor);
  ImgView->Color = 0xFF808080;
  ImgView->Bitmap.DrawMode = TDrawMode::dmBlend;
  ImgView->Bitmap.CombineMode = TCombineMode::cmMerge;
  ImgView->Bitmap.Resampler = TResamplerKind::rkNearest;
  // Reports the wheel as handled whatever FormMouseWheel did, and passes the pointer's position
  // on. The category list's handler below passes no position and returns FormMouseWheel's answer
  // instead.
  ImgView->OnMouseWheel = [this](TImgView32*, TShiftState, int delta, TPoint pointer) {
    FormMouseWheel(delta, pointer);
    return true;
  };
  Splitter->addWidget(ImgView);

  PanelMakeUp = new QFrame;
  PanelMakeUp->setObjectName("PanelMakeUp");
  PanelMakeUp->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PanelMakeUp->setLineWidth(1);
  PanelMakeUp->setMinimumSize(150, 100);
  // Without this the panel would not paint its own background, and the white that UpdateControls
  // puts into its palette would not show.
  PanelMakeUp->setAutoFillBackground(true);
  auto* panelLayout = new QVBoxLayout(PanelMakeUp);
  panelLayout->setContentsMargins(1, 1, 1, 1);
  CategoryButtons = new TCategoryButtons;
  CategoryButtons->setObjectName("CategoryButtons");
  CategoryButtons->setProperty("helpContext", 400);
  CategoryButtons->setEnabled(false);
  // The list gets a plain pointer while the window's member keeps ownership, so a replaced image
  // list must be handed over with SetImages again.
  ImageListButtonColors = std::make_unique<TImageList>(32, 16);
  CategoryButtons->SetImages(ImageListButtonColors.get());
  // Collapsing or opening a category changes the height the list needs, and with it the place of
  // the product picture.
  CategoryButtons->OnCategoryCollapse = [this](TCategoryButtons*, int) { LayoutCategoryButtons(); };
  CategoryButtons->OnMouseWheel = [this](TCategoryButtons*, int delta) { return FormMouseWheel(delta); };
  panelLayout->addWidget(CategoryButtons);
  // Keeps the list at the top of the panel when its fixed height is less than the panel's.
  panelLayout->addStretch(1);
  // Below the list, placed by LayoutCategoryButtons: a layout would squeeze the two together, and
  // the picture would cover the buttons, when the list takes the panel's whole height.
  ImageProduct = new QLabel(PanelMakeUp);
  ImageProduct->setObjectName("ImageProduct");
  ImageProduct->setProperty("helpContext", 102);
  ImageProduct->setAlignment(Qt::AlignCenter);
  Splitter->addWidget(PanelMakeUp);
  // Extra width from enlarging the window goes to the picture view; the panel keeps its width.
  Splitter->setStretchFactor(0, 1);
  Splitter->setStretchFactor(1, 0);
  // Meant for a width of 1024: 787 for the view and 237 for the panel. With another total width Qt
  // shares out the difference in proportion to these sizes.
  Splitter->setSizes({1024 - 237, 237});
  connect(Splitter, &QSplitter::splitterMoved, this, [this] { LayoutCategoryButtons(); });
  // splitterMoved comes only from dragging the handle. The panel's other changes of size reach the
  // window as events through this filter.
  PanelMakeUp->installEventFilter(this);

  setCentralWidget(central);
}

void TFormMain::CreateDialogsAndTimers() {
  // The constructor takes the filters as one string separated by ";;", while ApplyDialogFilters
  // hands over the same texts as a list. The dialogs are made once and kept, so their names are in
  // the language in use at this moment.
  OpenPictureDialog = new QFileDialog(this, QString(), QString(), NameFilters(kOpenFilters).join(";;"));
  OpenPictureDialog->setObjectName("OpenPictureDialog");
  OpenPictureDialog->setAcceptMode(QFileDialog::AcceptOpen);
  OpenPictureDialog->setFileMode(QFileDialog::ExistingFile);
  OpenPictureDialog->setDefaultSuffix("jpg");
  SavePictureDialog = new QFileDialog(this, QString(), QString(), NameFilters(kSaveFilters).join(";;"));
  SavePictureDialog->setObjectName("SavePictureDialog");
  SavePictureDialog->setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an ending gets this one: "portrait" becomes "portrait.jpg".
  SavePictureDialog->setDefaultSuffix("jpg");
  // A double negative: with the option off, the dialog asks before an existing file is replaced.
  SavePictureDialog->setOption(QFileDialog::DontConfirmOverwrite, false);
  // With this off, the dialog may also change folders, such as creating a new one.
  SavePictureDialog->setOption(QFileDialog::ReadOnly, false);
  // Both take the desktop's own dialog where the platform offers one.
  CloseCompletionWithDialog(OpenPictureDialog);
  CloseCompletionWithDialog(SavePictureDialog);

  TimerPause = new QTimer(this);
  TimerPause->setObjectName("TimerPause");
  // Sets only the interval, 50 milliseconds; the timer does not run until it is started.
  TimerPause->setInterval(50);
  connect(TimerPause, &QTimer::timeout, this, [this] { TimerPauseTimer(); });
  TimerInterFaceBA = new QTimer(this);
  TimerInterFaceBA->setObjectName("TimerInterFaceBA");
  TimerInterFaceBA->setInterval(500);
}

// Builds the filters again so that their names follow a change of language; the dialogs must exist
// already. The whole lists are replaced, so a filter selected before the call should not be
// counted on afterwards.
void TFormMain::ApplyDialogFilters() {
  OpenPictureDialog->setNameFilters(NameFilters(kOpenFilters));
  SavePictureDialog->setNameFilters(NameFilters(kSaveFilters));
}

void TFormMain::MenuAboutClick() {
  if (!FormAbout) return;
  FormAbout->show();
  // show() does nothing for a window that is already visible, so raise() brings it in front of the
  // others.
  FormAbout->raise();
}

// Brings the controls in line with whether a picture is loaded. Actions carry the state to menus
// and tool buttons alike; opening a picture is left alone, as it must work without one. DrawLayer
// and BrushLayer have to exist before the call, and DrawLayer is used only when FormOpacitySelect
// is there.
void TFormMain::UpdateControls(bool pImgLoaded) {
  for (TGaugeBar* g : {GaugeBarZoom, GaugeBarSpotSize, GaugeBarSpotIntensity}) g->setEnabled(pImgLoaded);
  ActionSaveImage->setEnabled(pImgLoaded);
  CategoryButtons->setEnabled(pImgLoaded);
  ActionShowFormOpacitySelect->setEnabled(pImgLoaded);
  // Done only with a picture: a later call with false disables the controls but keeps the white
  // background, the text colours and the open categories.
  if (pImgLoaded) {
    CategoryButtons->SetBackgroundColor(Qt::white);
    // The palette is changed on a copy and set again, because palette() gives read-only access.
    QPalette pal = PanelMakeUp->palette();
    pal.setColor(QPalette::Window, Qt::white);
    PanelMakeUp->setPalette(pal);
    // Black text, and white on the header of a dark product chosen before.
    for (int i = 0; i < CategoryButtons->CategoryCount(); ++i) {
      TButtonCategory* category = CategoryButtons->Category(i);
      category->SetTextColor(TextColorOn(category->Color()));
      // Opens every category, so each call with a picture undoes what the user had collapsed.
      category->SetCollapsed(false);
    }
  }
  for (QLabel* l : {LabelZoom, LabelSpotSize, LabelSpotIntesity, LabelZoomValue, LabelSpotSizeValue,
                    LabelSpotIntesityValue})
    l->setEnabled(pImgLoaded);
  ActionSaveSpot->setEnabled(pImgLoaded);
  if (FormOpacitySelect) {
    // The layer takes over the opacity chosen in the form. The value is written straight into the
    // bitmap, so Changed() has to report it to the layer.
    DrawLayer->Bitmap().MasterAlpha = FormOpacitySelect->Opacity();
    DrawLayer->Changed();
  }
  // These run with and without a picture, after the enabling above, so the history actions get
  // their state from the history and not from the flag.
  UpdateHistoryActions();
  UpdateBrushSize();
  AttachCanvasHandlers(pImgLoaded);
  BrushLayer->SetVisible(pImgLoaded);
  UpdateNavigationActions(pImgLoaded);
}

// Fits the list's height to its categories and puts the product picture under it. It has to run
// again whenever a category's state, the number of items or the panel's size changes, as the
// height is computed from all of these.
void TFormMain::LayoutCategoryButtons() {
  std::vector<TCategoryExtent> extents;
  for (int i = 0; i < CategoryButtons->CategoryCount(); ++i) {
    const TButtonCategory* c = CategoryButtons->Category(i);
    // The order follows the fields of TCategoryExtent: the collapsed state, then the number of
    // items.
    extents.push_back({c->Collapsed(), c->ItemCount()});
  }
  const int total =
      CategoryListHeight(extents, CategoryButtons->width(), PanelMakeUp->contentsRect().height());
  // A widget's height cannot be negative, so a result below zero counts as an empty list.
  CategoryButtons->setFixedHeight(std::max(0, total));
  // The product picture 15 pixels below the list, as wide as it; the panel cuts off what lies
  // beyond its edge.
  PanelMakeUp->layout()->activate();
  // Thanks to activate() this is already the new rectangle; otherwise the layout would apply the
  // new height only later, and the picture would be placed by the old one.
  const QRect list = CategoryButtons->geometry();
  // bottom() is the last row inside the list, hence the + 1. A list at top 2 with height 200 ends
  // at row 201, so the picture starts at 217 and rows 202 to 216 stay free. The picture's own
  // height is kept.
  ImageProduct->setGeometry(list.left(), list.bottom() + 1 + kProductPictureGap, list.width(),
                            ImageProduct->height());
}
