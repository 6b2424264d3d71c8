/*
 * Runs the main window for a test and finds its parts by object name or type. SetUp makes the
 * program folder and the service recorder, Start builds the windows on them, Stop closes the
 * windows, and TearDown also releases what lay beneath. Helpers that act on the window go through
 * Form(), so they belong between Start and Stop.
 */
#include "support/ui/WindowFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QtTest>

#include "app/FormMain.h"
#include "app/ToolBarButton.h"
#include "help/ui/FormHelp.h"
#include "paint/ui/BrushLayer.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"
#include "platform/widgets/ImgViewDivider.h"
#include "support/PictureFiles.h"
#include "support/PointerEvents.h"

QObject* RequiredChild(const QObject* window, const char* name, QObject* found) {
  // qFatal ends the whole test run with the missing name in the message, instead of a null pointer
  // failing somewhere later.
  if (!found) qFatal("%s has no part named %s", qPrintable(window->objectName()), name);
  return found;
}

QAction* Action(const TFormMain* form, const char* name) { return Child<QAction>(form, name); }
QMenu* Menu(const TFormMain* form, const char* name) { return Child<QMenu>(form, name); }
QLabel* Label(const TFormMain* form, const char* name) { return Child<QLabel>(form, name); }
TGaugeBar* Slider(const TFormMain* form, const char* name) { return Child<TGaugeBar>(form, name); }
TToolBarButton* ToolButton(const TFormMain* form, const char* name) {
  return Child<TToolBarButton>(form, name);
}
QFileDialog* FileDialog(const TFormMain* form, const char* name) { return Child<QFileDialog>(form, name); }
QStatusBar* StatusBarOf(const TFormMain* form) { return Child<QStatusBar>(form, "StatusBar"); }

QLabel* StatusPanel(const TFormMain* form, int i) {
  // For i = 2 the name is StatusPanel2. The temporary byte array lives until the call returns, so
  // the pointer into it stays valid.
  return Child<QLabel>(form, QString("StatusPanel%1").arg(i).toLatin1().constData());
}

TImgView32* View(const TFormMain* form) { return Child<TImgView32>(form, "ImgView"); }
TImgView32* PhotographView(const TFormMain* form) { return Child<TImgView32>(form, "ImgViewPhotograph"); }
TCategoryButtons* CategoryList(const TFormMain* form) {
  return Child<TCategoryButtons>(form, "CategoryButtons");
}
TBitmapLayer* DrawingLayer(const TFormMain* form) { return View(form)->Layer<TBitmapLayer>(); }
TBrushLayer* Outline(const TFormMain* form) { return View(form)->Layer<TBrushLayer>(); }
TBrushLayer* PhotographOutline(const TFormMain* form) { return PhotographView(form)->Layer<TBrushLayer>(); }
// findChild gives null when there is no such child, so callers must be ready for that here and in
// HelpWindow.
TImgViewDivider* Divider(const TFormMain* form) { return View(form)->findChild<TImgViewDivider*>(); }
TFormHelp* HelpWindow(const TFormMain* form) { return form->findChild<TFormHelp*>("FormHelp"); }

bool TWindowFixture::OpenPicture(const std::string& path) const { return Form()->OpenImage(path); }

bool TWindowFixture::SaveAs(const std::string& path) const { return Form()->SaveImageAs(path); }

void TWindowFixture::Stroke(Qt::MouseButton button, std::initializer_list<QPoint> points) const {
  // Points are in the viewport's pixels. Each stroke starts with no button held, and its press
  // comes 1000 ms after the last event, on a clock shared by all strokes.
  TPointer(View(Form())->viewport()).Stroke(button, points);
}

void TWindowFixture::ChooseProduct(int category, int item) const {
  // The item is selected before the handler is called directly, so the handler finds the new
  // choice in the list it receives.
  CategoryList(Form())->SelectItem(category, item);
  Form()->CategoryButtonsCategoriesItemsClick(CategoryList(Form()));
}

void TWindowFixture::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) const {
  // The key goes to the main window itself, not to the child that holds the focus.
  QTest::keyClick(Form(), key, modifiers);
}

void TWindowFixture::SetUp(bool withPalette) {
  folder = std::make_unique<TProgramFolder>(withPalette);
  // The recorder must be in place before Start, so that message boxes raised while the windows are
  // built are caught too.
  services = std::make_unique<TServiceRecorder>();
}

std::string TWindowFixture::SetUpPortrait(const std::string& palette) {
  SetUp();
  // Replaces the bundled palette that SetUp copied and signs the new content.
  folder->WritePalette(palette);
  folder->Write("Kosmara.ini", "[Spot]\nSpotSize0=60\nIntensity0=70\n");
  return WorkingPortrait();
}

TFormMain* TWindowFixture::Start(std::vector<std::string> parameters, bool show) {
  // The new windows are built before the old ones are released, so call Stop before a second
  // Start.
  windows = std::make_unique<TKosmaraWindows>(source, folder->Path(), std::move(parameters));
  if (show) {
    windows->FormMain()->show();
    // Lets Qt handle the events that showing the window queued before the test goes on.
    QCoreApplication::processEvents();
  }
  return windows->FormMain();
}

void TWindowFixture::Stop() {
  if (windows && windows->FormMain()->isVisible()) {
    // Drops leftover answers and queues a single no, so that a question asked on closing does not
    // fall back to mrOk or mrCancel.
    if (services) services->Answers = {TModalResult::mrNo};
    windows->FormMain()->close();
  }
  windows.reset();
}

void TWindowFixture::TearDown() {
  // The windows go first because they were built on the source and the folder; the folder goes
  // last, taking its files with it. Nothing here fails if SetUp or Start did not run.
  Stop();
  source.Use(nullptr);
  services.reset();
  folder.reset();
}

std::string TWindowFixture::Picture(const std::string& name, int w, int h, FREE_IMAGE_FORMAT fif) const {
  // The temporary bitmap lives to the end of this statement, so the raw pointer is valid during
  // the save.
  return SavePicture(Gradient(w, h).get(), fif, folder->File(name));
}

std::string TWindowFixture::WorkingPortrait(const std::string& name) const {
  // Decoded and resampled once per test run, then saved afresh into each test's folder.
  static const TBitmap32 portrait = SampleWorkingPortrait();
  const std::string path = folder->File(name);
  portrait.SaveToFile(path);
  return path;
}
