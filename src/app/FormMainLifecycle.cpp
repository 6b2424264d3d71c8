// Main window: creation, first show, placement, low-disk warning and the close path.
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWheelEvent>

#include "app/DecoderWait.h"
#include "app/ErrorMessages.h"
#include "app/FormMain.h"
#include "app/MainWindowRules.h"
#include "document/HistoryFolder.h"
#include "document/ui/FormOpacitySelect.h"
#include "exchange/InterfaceBA.h"
#include "help/ui/FormAbout.h"
#include "paint/ui/BrushLayer.h"
#include "platform/core/Files.h"
#include "platform/core/MessageTexts.h"
#include "platform/core/Services.h"
#include "platform/widgets/ApplicationEvents.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImageList.h"
#include "platform/widgets/ImgView32.h"
#include "platform/widgets/ImgViewDivider.h"

TFormMain::TFormMain(TPictureSource& source, const std::string& programFolder,
                     std::vector<std::string> parameters)
    : FDocument(source), slParameters(std::move(parameters)), sProgramFolder(programFolder) {
  setObjectName("FormMain");
  setWindowTitle("Kosmara");
  QFont face = font();
  face.setPixelSize(11);  // the window's 8-point face at 96 dpi
  setFont(face);
  resize(933, 648);
  setAcceptDrops(true);
  CreateActions();
  CreateMenus();
  CreateLanguageMenu();
  CreateToolBar();
  CreateStatusBar();
  CreateWorkArea();
  CreateDialogsAndTimers();
  CreateHelp();
  FormCreate();
}

TFormMain::~TFormMain() {
  // The divider watches the view's viewport; it must not see the events of the view's teardown.
  delete ViewDivider;
  ViewDivider = nullptr;
}

void TFormMain::ConnectWindows(TFormOpacitySelect* opacitySelect, TFormAbout* about) {
  FormOpacitySelect = opacitySelect;
  FormAbout = about;
  FormOpacitySelect->OnOpacityChange = [this](uint8_t a) { SetDrawLayerOpacity(a); };
  FormOpacitySelect->BindAnimationDirection(iAnimationDirectionSign);
}

void TFormMain::FormCreate() {
  m_asHelpFile = sProgramFolder + "Kosmara.chm";
  SettingsPlaces = SettingsPlacesOf(sProgramFolder);
  // A missing user folder is made now; when that fails, the settings write at the close says so.
  if (!SettingsPlaces.UserFolder.empty()) ForceDirectories(SettingsPlaces.SettingsFolder);
  sIniFileName = SettingsPlaces.SettingsFolder + "Kosmara.ini";
  sPaletteFileName = SettingsPlaces.DataFile("KSPalette.ini");
  // The language comes before the first message, and Qt's own texts with it.
  FChosenLanguage = TIniFile(sIniFileName).ReadString("Language", "File", "");
  ChooseInterfaceLanguage();
  // Each running instance keeps its history in a folder of its own inside the private folder.
  const std::string privateFolder = GetTempDirectory();
  FHistoryFolder = std::make_unique<THistoryFolder>(privateFolder);
  FDocument.SetHistoryFolder(FHistoryFolder->Path());
  CheckPaletteKey();
  const std::string folder = privateFolder + "Kosmara/";
  ForceDirectories(folder);
  CheckFreeDiskSpace(folder);
  FDocument.Close();
  FBrush.Alpha = 128;
  iAnimationDirectionSign = -1;
  isWheel = false;
  CreatePaintingObjects();
  CreateSplitView();
  OpenPictureDialog->setDirectory(QString::fromStdString(sProgramFolder));
}

void TFormMain::FatalStartupStop() {
  FCloseHandlerDetached = true;
  Services().FatalStop();
  std::abort();  // FatalStop never returns; a replaced one must throw
}

void TFormMain::CheckFreeDiskSpace(const std::string& folder) {
  const std::optional<uint64_t> bytes = Services().FreeBytes(folder);
  if (!bytes || !IsDiskSpaceLow(*bytes)) return;
  const std::string text =
      MessageText("NoDiskSpace", "Not enough free disk space detected. Program may run unstable.");
  if (Services().MessageDlg(text, TMsgDlgType::mtWarning, mbAbort | mbIgnore) == TModalResult::mrAbort)
    FatalStartupStop();
}

void TFormMain::setVisible(bool visible) {
  if (visible && !FPlaced) {
    FPlaced = true;
    RestorePlacement();
  }
  QMainWindow::setVisible(visible);
}

void TFormMain::RestorePlacement() {
  TIniFile ini(sIniFileName);
  const QSize available = QGuiApplication::primaryScreen()->availableSize();
  const int width = ClampWindowSize(ini.ReadInteger("FormMain", "Width", 1024), available.width());
  const int height = ClampWindowSize(ini.ReadInteger("FormMain", "Height", 768), available.height());
  resize(width, height);
  const QSize screen = QGuiApplication::primaryScreen()->size();
  const int top = ClampWindowEdge(ini.ReadInteger("FormMain", "Top", 0), height, screen.height());
  const int left = ClampWindowEdge(ini.ReadInteger("FormMain", "Left", 0), width, screen.width());
  // The native window does not exist yet, so move() places the frame's corner, the corner pos()
  // reports and FormClose stores. (Once it exists, move() places the inner area's corner, and the
  // window would creep by its title bar at every start under a window manager.)
  move(left, top);
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!FShown && !event->spontaneous()) {
    FShown = true;
    FormShow();
    // A window manager adds its frame after the window is shown: the fit is checked again then.
    FitFrameOnScreen();
    QTimer::singleShot(500, this, [this] { FitFrameOnScreen(); });
  }
}

void TFormMain::FitFrameOnScreen() {
  if (!screen() || isMaximized() || isFullScreen()) return;
  const QRect frame = frameGeometry(), area = screen()->availableGeometry();
  const TScreenRect fitted = FitFrame({frame.x(), frame.y(), frame.width(), frame.height()},
                                      {area.x(), area.y(), area.width(), area.height()});
  if (fitted.Width == frame.width() && fitted.Height == frame.height()) return;
  const QSize border = frame.size() - size();
  const QPoint inner = geometry().topLeft() - frame.topLeft();
  setGeometry(QRect(QPoint(fitted.Left, fitted.Top) + inner,
                    QSize(fitted.Width - border.width(), fitted.Height - border.height())));
}

void TFormMain::FormShow() {
  LangIni = OpenLangFile(sLangFileName);
  if (LangIni) {
    TranslateComponents({this}, *LangIni);
    TranslateComponents({FormOpacitySelect}, *LangIni);
    TranslateComponents({FormAbout}, *LangIni);
  }
  ApplyDialogFilters();
  UpdateLanguageMenu();
  RestoreNavigationSettings();

  ActionLoadPaletteExecute();
  if (!FBrush.SpotSizes.empty())
    GaugeBarSpotSize->SetPositionQuietly(
        SpotSliderValue(FBrush.SpotSizes[0], FDocument.dSpotScale));  // at least 5
  if (!FBrush.Intensities.empty()) GaugeBarSpotIntensity->SetPosition(FBrush.Intensities[0]);
  UpdateControls(false);
  GaugeBarZoom->SetPosition(0);
  TimerInterFaceBATimer();
}

bool TFormMain::FormCloseQuery() {
  EndStroke();
  if (!FDocument.HasUnsavedWork()) return true;
  switch (Services().MessageDlg(MessageText("ConfirmClose", "ConfirmClose"), TMsgDlgType::mtConfirmation,
                                mbYes | mbNo | mbCancel)) {
    case TModalResult::mrNo:
      return true;
    case TModalResult::mrYes:
      // Only a picture that was really written may be left behind, and it is the work itself.
      return SaveImage(TSaveOccasion::BeforeLeaving);
    default:
      return false;
  }
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // A picture being decoded is dropped at once; the open document stays as it is.
  if (DecoderWaiting) DecoderWaiting->Cancel();
  if (FCloseHandlerDetached || FClosed) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TFormMain::FormClose() {
  FClosed = true;
  TIniFile ini(sIniFileName);
  try {
    ini.WriteInteger("FormMain", "Width", width());
    ini.WriteInteger("FormMain", "Height", height());
    ini.WriteInteger("FormMain", "Top", y());
    ini.WriteInteger("FormMain", "Left", x());
  } catch (const EFileError& e) {
    Services().MessageDlg(MessageFor(e, TErrorTask::WriteSettings), TMsgDlgType::mtError, mbOK);
  }
  FDocument.Close();
  LangIni.reset();
}

void TFormMain::ActionQuitExecute() { close(); }

void TFormMain::wheelEvent(QWheelEvent* event) {
  FormMouseWheel(event->angleDelta().y());
  event->accept();
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PanelMakeUp && event->type() == QEvent::Resize) PanelMakeUpResize();
  return QMainWindow::eventFilter(watched, event);
}

void TFormMain::PanelMakeUpResize() { LayoutCategoryButtons(); }
