#include "support/ui/WindowFixture.h"

#include <QCoreApplication>

#include "app/FormMain.h"
#include "support/PictureFiles.h"

void TWindowFixture::SetUp(bool withPalette) {
  folder = std::make_unique<TProgramFolder>(withPalette);
  services = std::make_unique<TServiceRecorder>();
}

std::string TWindowFixture::SetUpPortrait(const std::string& palette) {
  SetUp();
  folder->WritePalette(palette);
  folder->Write("Kosmara.ini", "[Spot]\nSpotSize0=60\nIntensity0=70\n");
  return WorkingPortrait();
}

TFormMain* TWindowFixture::Start(std::vector<std::string> parameters, bool show) {
  windows = std::make_unique<TKosmaraWindows>(source, folder->Path(), std::move(parameters));
  if (show) {
    windows->FormMain()->show();
    QCoreApplication::processEvents();
  }
  return windows->FormMain();
}

void TWindowFixture::Stop() {
  if (windows && windows->FormMain()->isVisible()) {
    if (services) services->Answers = {TModalResult::mrNo};
    windows->FormMain()->close();
  }
  windows.reset();
}

void TWindowFixture::TearDown() {
  Stop();
  source.Use(nullptr);
  services.reset();
  folder.reset();
}

std::string TWindowFixture::Picture(const std::string& name, int w, int h, FREE_IMAGE_FORMAT fif) const {
  return SavePicture(Gradient(w, h).get(), fif, folder->File(name));
}

std::string TWindowFixture::WorkingPortrait(const std::string& name) const {
  static const TBitmap32 portrait = SampleWorkingPortrait();
  const std::string path = folder->File(name);
  portrait.SaveToFile(path);
  return path;
}
