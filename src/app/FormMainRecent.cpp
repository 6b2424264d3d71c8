// Main window: File > Open recent.
#include <QAction>
#include <QMenu>
#include <filesystem>

#include "app/ErrorMessages.h"
#include "app/FormMain.h"
#include "app/RecentPictures.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageTexts.h"
#include "platform/core/Services.h"

namespace {

// The list as the settings file should hold it; a file that cannot be written is reported.
void KeepRecentPictures(const std::string& iniFile, const std::vector<std::string>& list) {
  try {
    WriteRecentPictures(iniFile, list);
  } catch (const EFileError& e) {
    Services().MessageDlg(MessageFor(e, TErrorTask::WriteSettings), TMsgDlgType::mtError, mbOK);
  }
}

}  // namespace

std::vector<std::string> TFormMain::RecentPictures() const { return ReadRecentPictures(sIniFileName); }

void TFormMain::RememberRecentPicture(const std::string& FileName) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(FileName, error);
  const std::string path = error ? FileName : absolute.lexically_normal().string();
  const std::vector<std::string> list = RecentPictures();
  const std::vector<std::string> changed = WithRecentPicture(list, path);
  if (changed != list) KeepRecentPictures(sIniFileName, changed);
  UpdateRecentMenu();
}

void TFormMain::OpenRecentPicture(const std::string& FileName) {
  if (!FileExists(FileName)) {
    // A drive unplugged for a moment takes nothing off the list unless the artist says so.
    const TModalResult answer = Services().MessageDlg(
        FileMessage("RecentPictureNotFound",
                    "The picture cannot be found now (is its drive connected?). Take it off the list?",
                    FileName),
        TMsgDlgType::mtConfirmation, mbYes | mbNo | DefaultButton(mbNo));
    if (answer == TModalResult::mrYes) {
      KeepRecentPictures(sIniFileName, WithoutRecentPicture(RecentPictures(), FileName));
      UpdateRecentMenu();
    }
    return;
  }
  if (FormCloseQuery()) OpenChosenPicture(FileName);
}

void TFormMain::UpdateRecentMenu() {
  MenuOpenRecent->clear();
  int number = 0;
  for (const std::string& path : RecentPictures()) {
    QString caption = QString::fromStdString(path);
    caption.replace('&', "&&");
    if (!FileExists(path))
      caption += ' ' + QString::fromStdString(MessageText("RecentPictureNotFoundMark", "(not found)"));
    QAction* entry = MenuOpenRecent->addAction(QString("&%1 %2").arg(++number).arg(caption));
    // Queued: the entry goes with the menu's next filling, which opening the picture brings.
    connect(
        entry, &QAction::triggered, this, [this, path] { OpenRecentPicture(path); }, Qt::QueuedConnection);
  }
  MenuOpenRecent->setEnabled(!MenuOpenRecent->isEmpty());
}
