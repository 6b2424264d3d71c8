#pragma once
#include <memory>
#include <string>
#include <vector>

class TFormMain;
class TPictureSource;
class TFormOpacitySelect;
class TFormAbout;

// The program's three windows, created in start-up order: the main window (whose creation runs
// its start-up checks), the comparison window and the About box. The main window is destroyed
// last.
class TKosmaraWindows {
 public:
  // source: how pictures from outside are decoded (the program's decoder, see TFormMain), outlives
  // the windows. parameters: the command-line parameters after the program name (see TFormMain).
  TKosmaraWindows(TPictureSource& source, const std::string& programFolder,
                  std::vector<std::string> parameters = {});
  ~TKosmaraWindows();

  TFormMain* FormMain() const { return FFormMain.get(); }
  TFormOpacitySelect* FormOpacitySelect() const { return FFormOpacitySelect.get(); }
  TFormAbout* FormAbout() const { return FFormAbout.get(); }

 private:
  std::unique_ptr<TFormMain> FFormMain;
  std::unique_ptr<TFormOpacitySelect> FFormOpacitySelect;
  std::unique_ptr<TFormAbout> FFormAbout;
};
