#pragma once
#include <FreeImage.h>

#include <QObject>
#include <QPoint>
#include <QString>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/KosmaraWindows.h"
#include "support/ProgramFolder.h"
#include "support/ServiceRecorder.h"
#include "support/SwitchableSource.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QStatusBar;
class TBitmapLayer;
class TBrushLayer;
class TCategoryButtons;
class TFormHelp;
class TFormMain;
class TGaugeBar;
class TImgView32;
class TImgViewDivider;
class TToolBarButton;

// ---- The main window's parts, found as the language file names them (object names) ----
// The child of window of kind T named name, at any depth; the test program stops, naming it, when
// there is none.
QObject* RequiredChild(const QObject* window, const char* name, QObject* found);
template <class T>
T* Child(const QObject* window, const char* name) {
  return static_cast<T*>(RequiredChild(window, name, window->findChild<T*>(QString::fromLatin1(name))));
}
QAction* Action(const TFormMain* form, const char* name);
QMenu* Menu(const TFormMain* form, const char* name);
QLabel* Label(const TFormMain* form, const char* name);
TGaugeBar* Slider(const TFormMain* form, const char* name);
TToolBarButton* ToolButton(const TFormMain* form, const char* name);
QFileDialog* FileDialog(const TFormMain* form, const char* name);
QStatusBar* StatusBarOf(const TFormMain* form);
// Panel i of the status bar ("StatusPanel" + i): file name, date, size, picture size, ...
QLabel* StatusPanel(const TFormMain* form, int i);
TImgView32* View(const TFormMain* form);            // the work: "ImgView"
TImgView32* PhotographView(const TFormMain* form);  // the photograph beside it: "ImgViewPhotograph"
TCategoryButtons* CategoryList(const TFormMain* form);
// The layers of the two views: the work view's drawing layer (it shows the document's Drawing),
// the brush outlines of both views, and the divider over the work view.
TBitmapLayer* DrawingLayer(const TFormMain* form);
TBrushLayer* Outline(const TFormMain* form);
TBrushLayer* PhotographOutline(const TFormMain* form);
TImgViewDivider* Divider(const TFormMain* form);
// The help window; null before the first help request.
TFormHelp* HelpWindow(const TFormMain* form);

// What a window test stands on: a program folder of its own, the platform services recorded, and
// the windows of a program started there. A Qt test class derives from it beside QObject, calls
// SetUp() from init() and TearDown() from cleanup(), and starts the program in each test with
// Start() (or at once in init()).
class TWindowFixture {
 protected:
  std::unique_ptr<TProgramFolder> folder;
  std::unique_ptr<TServiceRecorder> services;
  // How the started program decodes pictures: in this process unless a test says otherwise.
  TSwitchableSource source;
  std::unique_ptr<TKosmaraWindows> windows;

  // A fresh program folder (withPalette as TProgramFolder takes it) and service recorder.
  void SetUp(bool withPalette = true);
  // SetUp() for painting on the sample portrait: palette as the signed KSPalette.ini, spot size 60
  // and intensity 70 stored for the first category in Kosmara.ini, and WorkingPortrait() written;
  // returns the portrait's path.
  std::string SetUpPortrait(const std::string& palette);
  // Starts the program in the folder with these command-line parameters and returns its main
  // window; when show, the window is shown and the events of the showing have run.
  TFormMain* Start(std::vector<std::string> parameters = {}, bool show = true);
  // Closes a shown main window, a close question answered with No so that nothing is saved, and
  // ends the program.
  void Stop();
  // Stop(), then the service recorder and the program folder go, in that order.
  void TearDown();
  // The main window of the started program.
  TFormMain* Form() const { return windows->FormMain(); }

  // ---- Actions on the started program's main window ----
  // Opens the picture as the program does for a file it is given (TFormMain::OpenImage); true
  // when it opened.
  bool OpenPicture(const std::string& path) const;
  // Saves the retouched picture as path as File > Save does once a name is chosen; true when
  // written.
  bool SaveAs(const std::string& path) const;
  // A press of button at the first point of the work view's viewport (its pixels), moves to the
  // others and the release at the last, as the window system delivers them.
  void Stroke(Qt::MouseButton button, std::initializer_list<QPoint> points) const;
  // The product at item of category (0-based, as the category list shows them) chosen as a click
  // on its button chooses it.
  void ChooseProduct(int category, int item) const;
  // A key pressed and released on the main window.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
  // A w x h 24-bit gradient (Gradient of PictureFiles.h) written as name in the program folder in
  // format fif; returns its path.
  std::string Picture(const std::string& name, int w, int h, FREE_IMAGE_FORMAT fif = FIF_BMP) const;
  // The sample portrait at its working size (SampleWorkingPortrait of PictureFiles.h, made once
  // per run) written as the BMP name in the program folder; returns its path.
  std::string WorkingPortrait(const std::string& name = "portrait.bmp") const;
};
