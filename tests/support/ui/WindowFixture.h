#pragma once
#include <FreeImage.h>

#include <memory>
#include <string>
#include <vector>

#include "app/KosmaraWindows.h"
#include "support/ProgramFolder.h"
#include "support/ServiceRecorder.h"
#include "support/SwitchableSource.h"

class TFormMain;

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
  // A w x h 24-bit gradient (Gradient of PictureFiles.h) written as name in the program folder in
  // format fif; returns its path.
  std::string Picture(const std::string& name, int w, int h, FREE_IMAGE_FORMAT fif = FIF_BMP) const;
  // The sample portrait at its working size (SampleWorkingPortrait of PictureFiles.h, made once
  // per run) written as the BMP name in the program folder; returns its path.
  std::string WorkingPortrait(const std::string& name = "portrait.bmp") const;
};
