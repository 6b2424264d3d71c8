/*
 * Creates the main window first, hands it to the two secondary windows, then gives it their
 * addresses through ConnectWindows, while ownership stays here.
 */
#include "app/KosmaraWindows.h"

#include <QLabel>

#include "app/ActionIcons.h"
#include "app/FormMain.h"
#include "document/ui/FormOpacitySelect.h"
#include "help/ui/FormAbout.h"

TKosmaraWindows::TKosmaraWindows(TPictureSource& source, const std::string& programFolder,
                                 std::vector<std::string> parameters) {
  FFormMain = std::make_unique<TFormMain>(source, programFolder, std::move(parameters));
  FFormOpacitySelect = std::make_unique<TFormOpacitySelect>(FFormMain.get());
  FFormAbout = std::make_unique<TFormAbout>(FFormMain.get());
  FFormAbout->ProgramIcon->setPixmap(ActionIcon(TActionIcon::ProgramIcon).pixmap(56, 56));
  FFormMain->ConnectWindows(FFormOpacitySelect.get(), FFormAbout.get());
}

TKosmaraWindows::~TKosmaraWindows() {
  // Both secondary windows were built on the main window's pointer, so they must be gone before it
  // is.
  FFormAbout.reset();
  FFormOpacitySelect.reset();
  FFormMain.reset();
}
