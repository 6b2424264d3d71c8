// Main window: the receive step for a host program's exchange at start-up.
#include <QScopeGuard>
#include <QTimer>

#include "app/ErrorMessages.h"
#include "app/FormMain.h"
#include "exchange/ExchangePaths.h"
#include "exchange/InterfaceBA.h"
#include "exchange/PictureParameter.h"
#include "platform/core/Services.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/PlainText.h"

void TFormMain::TimerInterFaceBATimer() {
  TimerInterFaceBA->stop();
  if (const std::optional<std::string> picture = PictureParameter(slParameters)) {
    // A picture from the desktop opens as through File > Open, at that command's zoom.
    OpenChosenPicture(*picture);
    return;
  }
  if (!slParameters.empty()) {
    InterfaceBA = std::make_unique<TInterfaceBA>(
        miReceive, TExchangeEnvironment{sProgramFolder, slParameters, SettingsPlaces.UserFolder});
    // The exchange lives only inside this step, whichever way it is left.
    const auto release = qScopeGuard([this] { InterfaceBA.reset(); });
    try {
      ReceivePicture();
    } catch (const EPathSearchLimit& e) {
      Services().MessageDlg(MessageFor(e, TErrorTask::FindHostFile), TMsgDlgType::mtWarning, mbOK);
    }
  }
  GaugeBarZoom->SetPosition(GaugeBarZoom->Max());
}

// The picture and client the exchange names, opened; a message when it names none.
void TFormMain::ReceivePicture() {
  if (InterfaceBA->Read()) {
    const structImage image = InterfaceBA->GetImage(0);
    const structSubject subject = InterfaceBA->GetSubject(0);
    if (!subject.FirstName.empty())
      setWindowTitle(windowTitle() +
                     PlainWindowTitle(QString::fromStdString(" [" + subject.FirstName + " " + subject.Name +
                                                             " *" + subject.BirthDate + "]")));
    // Mouse actions do nothing until OpenImage attaches the painting handlers; the document
    // names the file once the picture is open.
    AttachCanvasHandlers(false);
    OpenImage(ExchangeFileOnDisk(image.FileName));
  } else {
    const std::string& given = slParameters.front();
    const std::string text =
        FindFileNoCase(given)
            ? MessageText("ExchangeWithoutImage",
                          "The file given on the command line names no picture to open:")
            : MessageText("ExchangeFileMissing", "The file given on the command line does not exist:");
    Services().MessageDlg(text + "\n\"" + given + "\"", TMsgDlgType::mtWarning, mbOK);
  }
}
