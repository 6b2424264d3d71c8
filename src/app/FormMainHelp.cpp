// Main window: the help file, the what's-this mode and help requests.
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>

#include "app/FormMain.h"
#include "help/HelpFileChoice.h"
#include "help/ui/FormHelp.h"
#include "platform/core/Services.h"
#include "platform/widgets/ApplicationEvents.h"
#include "platform/widgets/ImgView32.h"

namespace {
constexpr uint16_t kHelpContext = 1;       // a topic by context number
constexpr uint16_t kHelpContextPopup = 8;  // the same, asked for a pop-up
}  // namespace

void TFormMain::CreateHelp() {
  ApplicationEvents1 = std::make_unique<TApplicationEvents>(this);
  ApplicationEvents1->setObjectName("ApplicationEvents1");
  ApplicationEvents1->OnMessage = [this](QObject* receiver, QEvent* event) {
    return ApplicationEvents1Message(receiver, event);
  };
  connect(ActionHelp, &QAction::triggered, this, [this] { ActionHelpExecute(); });
  connect(ActionContextHelp, &QAction::triggered, this, [this] { ActionContextHelpExecute(); });
}

TFormHelp* TFormMain::OpenHelpWindow() {
  if (!FormHelp) {
    FormHelp = new TFormHelp(this);
    if (LangIni) TranslateComponents({FormHelp}, *LangIni);
  }
  // The help file of the current language, else the English one; the message names the last tried.
  for (const std::string& file : HelpFileCandidates(sProgramFolder, sLangFileName)) {
    m_asHelpFile = file;
    if (FormHelp->OpenHelpFile(m_asHelpFile)) return FormHelp;
  }
  FormHelp->hide();
  const std::string text =
      FormHelp->Damaged() ? MessageText("HelpFileDamaged", "The help file is damaged:")
                          : MessageText("HelpFileUnreadable", "The help file is missing or cannot be read:");
  Services().MessageDlg(text + "\n" + m_asHelpFile, TMsgDlgType::mtError, mbOK);
  return nullptr;
}

void TFormMain::ActionHelpExecute() {
  if (TFormHelp* help = OpenHelpWindow()) help->ShowContents();
}

void TFormMain::HtmlHelpContext(uint32_t context) {
  if (TFormHelp* help = OpenHelpWindow()) help->ShowContext(context);
}

void TFormMain::ActionContextHelpExecute() {
  if (!lHelpMode) QApplication::setOverrideCursor(Qt::WhatsThisCursor);
  lHelpMode = true;
}

void TFormMain::EndHelpMode() {
  if (lHelpMode) QApplication::restoreOverrideCursor();
  lHelpMode = false;
}

bool TFormMain::ApplicationEvents1Message(QObject*, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress || !lHelpMode) return false;
  const auto* press = static_cast<QMouseEvent*>(event);
  if (press->button() != Qt::LeftButton) return false;
  EndHelpMode();
  // childAt finds disabled controls too; the walk stops at the first control that sits directly
  // on the window's client area (the image view and the product panel lie in the splitter).
  QWidget* hit = childAt(mapFromGlobal(press->globalPosition().toPoint()));
  const QWidget* const children[] = {CoolBar1, ImgView, ImgViewPhotograph, PanelMakeUp, Splitter, StatusBar};
  while (hit && std::find(std::begin(children), std::end(children), hit) == std::end(children))
    hit = hit->parentWidget();
  if (!hit) return false;
  const int context = hit->property("helpContext").toInt();
  HtmlHelpContext(context != 0 ? uint32_t(context) : TFormHelp::kFallbackContext);
  return true;
}

bool TFormMain::ApplicationEvents1Help(uint16_t Command, intptr_t Data) {
  if (Command != kHelpContext && Command != kHelpContextPopup) return false;
  HtmlHelpContext(uint32_t(Data));
  return true;
}
