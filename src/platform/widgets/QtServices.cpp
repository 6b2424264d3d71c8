/*
 * Supplies message boxes, process termination and desktop opening to code that reaches them only
 * through the Services() table. A message request goes from ShowMessage to MakeMessageBox, which
 * picks the buttons from kButtons; after the box closes, the same table turns the pressed button
 * into a modal result. InstallQtServices connects these functions and leaves the table's other
 * entries alone.
 */
#include "platform/widgets/QtServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <cstdlib>
#include <utility>

#include "platform/core/MessageTexts.h"
#include "platform/core/Services.h"

namespace {

// Read in both directions, so a button missing here could be neither shown nor reported. Row order
// also matters to the default button.
const std::pair<TMsgDlgBtn, std::pair<QMessageBox::StandardButton, TModalResult>> kButtons[] = {
    {mbYes, {QMessageBox::Yes, TModalResult::mrYes}},
    {mbNo, {QMessageBox::No, TModalResult::mrNo}},
    {mbOK, {QMessageBox::Ok, TModalResult::mrOk}},
    {mbCancel, {QMessageBox::Cancel, TModalResult::mrCancel}},
    {mbAbort, {QMessageBox::Abort, TModalResult::mrAbort}},
    {mbRetry, {QMessageBox::Retry, TModalResult::mrRetry}},
    {mbIgnore, {QMessageBox::Ignore, TModalResult::mrIgnore}},
};

TModalResult ShowMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  const std::unique_ptr<QMessageBox> box = MakeMessageBox(text, type, buttons);
  box->exec();
  const QMessageBox::StandardButton pressed = box->standardButton(box->clickedButton());
  for (const auto& [flag, mapping] : kButtons)
    if (pressed == mapping.first) return mapping.second;
  // Reached when no row matches, for instance when the box closes without a clicked button. The OK
  // button added for an empty set does have a row and gives mrOk.
  return TModalResult::mrCancel;
}

bool OpenWithDesktop(const std::string& target) {
  const QString text = QString::fromStdString(target);
  // Strict parsing makes a malformed address invalid instead of repairing it.
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // Other schemes, and web addresses without a host, are not opened as addresses; the text is then
  // tried as a file path.
  if (url.isValid() && (((scheme == "http" || scheme == "https") && !url.host().isEmpty()) ||
                        (scheme == "mailto" && !url.path().isEmpty())))
    return QDesktopServices::openUrl(url);
  const QFileInfo file(text);
  if (!text.isEmpty() && file.exists())
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
  // The absolute path is needed because a file URL built from a relative one would lose the
  // current folder it was resolved against.
  return false;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, TMsgDlgType type,
                                            TMsgDlgButtons buttons) {
  auto box = std::make_unique<QMessageBox>();
  switch (type) {
    case TMsgDlgType::mtWarning:
      box->setIcon(QMessageBox::Warning);
      box->setWindowTitle(QString::fromStdString(MessageText("WarningTitle", "Warning")));
      break;
    case TMsgDlgType::mtError:
      box->setIcon(QMessageBox::Critical);
      box->setWindowTitle(QString::fromStdString(MessageText("ErrorTitle", "Error")));
      break;
    case TMsgDlgType::mtInformation:
      box->setIcon(QMessageBox::Information);
      box->setWindowTitle(QString::fromStdString(MessageText("InformationTitle", "Information")));
      break;
    case TMsgDlgType::mtConfirmation:
      box->setIcon(QMessageBox::Question);
      box->setWindowTitle(QString::fromStdString(MessageText("ConfirmTitle", "Confirm")));
      break;
    case TMsgDlgType::mtCustom:
      box->setIcon(QMessageBox::NoIcon);
      box->setWindowTitle(QApplication::applicationDisplayName());
      break;
  }
  // Messages name files and paths: the text is shown as it stands, never as rich text.
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdString(text));
  QMessageBox::StandardButtons standard;
  for (const auto& [flag, mapping] : kButtons)
    if (buttons & flag) standard |= mapping.first;
  // Without this fallback an empty set would leave the choice of buttons to Qt.
  box->setStandardButtons(standard ? standard : QMessageBox::StandardButtons(QMessageBox::Ok));
  // A default flag counts only if its button is in the set too; if several qualify, the last row
  // wins.
  for (const auto& [flag, mapping] : kButtons)
    if ((buttons & flag) && (buttons & DefaultButton(flag))) box->setDefaultButton(mapping.first);
  return box;
}

void InstallQtServices() {
  TPlatformServices& services = Services();
  services.MessageDlg = ShowMessage;
  // Ends with status 1 without running destructors or atexit handlers, so nothing buffered is
  // flushed.
  services.FatalStop = [] { std::_Exit(1); };
  services.ShellOpen = OpenWithDesktop;
}
