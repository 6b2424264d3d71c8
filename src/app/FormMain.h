#pragma once
#include <QMainWindow>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/ImageMetadata.h"
#include "palette/HistoryRecord.h"
#include "platform/core/Bitmap32.h"
#include "platform/core/Color32.h"
#include "platform/core/IniFile.h"
#include "platform/widgets/ShiftState.h"

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class TBitmapLayer;
class TBrushLayer;
class TCategoryButtons;
class TFormAbout;
class TFormOpacitySelect;
class TGaugeBar;
class THistoryFolder;
class TImageList;
class TImgView32;
class TInterfaceBA;
struct THistoryState;
struct TLoadedImage;

// The main window. It owns the whole edit state; its handlers gather the fields they need and
// call the kernels. The class is split into topic files (lifecycle, layout, canvas, palette,
// document) over this header.
class TFormMain : public QMainWindow {
  Q_OBJECT

 public:
  // programFolder: where the settings, palette, language and help files lie (with a trailing
  // '/'); the folder of the executable in the program. parameters: the command-line parameters
  // after the program name, for the receive step. Runs FormCreate.
  explicit TFormMain(const std::string& programFolder, std::vector<std::string> parameters = {});
  ~TFormMain() override;

  // ---- Controls (names are the language file's keys) ----
  QFrame* CoolBar1;
  QToolBar* ToolBar1;
  QToolButton *ToolButtonOpen, *ToolButtonSave, *ToolButtonUndo, *ToolButtonRedo;
  QWidget *PanelZoom, *PanelSpotSize, *PanelSpotIntensity;
  TGaugeBar *GaugeBarZoom, *GaugeBarSpotSize, *GaugeBarSpotIntensity;
  QLabel *LabelZoom, *LabelSpotSize, *LabelSpotIntesity;
  QStatusBar* StatusBar;
  QLabel* StatusPanels[5];
  QSplitter* Splitter;
  QFrame* PanelMakeUp;
  TCategoryButtons* CategoryButtons;
  QLabel* ImageProduct;
  TImgView32* ImgView;
  QMenu *MenuFile, *MenuEdit, *ools1, *MenuHelp;
  QAction *ActionOpenImage, *ActionSaveImage, *ActionUndo, *ActionRedo, *ActionQuit, *ActionLoadPalette,
      *ActionShowFormOpacitySelect, *ActionSaveSpot, *ActionHelp, *ActionContextHelp, *ActionShowUsedProducts,
      *MenuAbout, *MenuShowUsedProducts;
  std::unique_ptr<TImageList> ImageListButtonColors;
  QFileDialog *OpenPictureDialog, *SavePictureDialog;
  QTimer *TimerPause, *TimerInterFaceBA;

  // The other two windows, met only through their own small interfaces (ConnectWindows).
  TFormOpacitySelect* FormOpacitySelect = nullptr;
  TFormAbout* FormAbout = nullptr;

  // ---- Edit state ----
  std::unique_ptr<TInterfaceBA> InterfaceBA;  // the exchange, only while the receive step runs
  std::vector<std::string> slParameters;      // command-line parameters 1 .. n (host exchange)
  std::string sProgramFolder, sIniFileName, sPaletteFileName, sLangFileName, m_asHelpFile;
  std::unique_ptr<TMemIniFile> LangIni;
  std::unique_ptr<TBitmap32> Bmp32WORK, Bmp32ORIG;
  uint32_t iWidthOrig = 0, iHeightOrig = 0;
  TBitmapLayer* DrawLayer = nullptr;  // owned by ImgView
  TBrushLayer* BrushLayer = nullptr;  // owned by ImgView
  std::vector<int> aiSpotSize, aiIntensity;
  int iCurrentCategoryIndex = 0;
  TColor clCurrentColor = 0;
  double dSpotScale = 1.0;
  int iSpotAlpha = 128;
  int iSpotWeight = 0;
  int iGloss = 0;
  std::vector<std::vector<uint8_t>> aGlossMatrix;  // [x][y]
  bool isWheel = false;
  bool lHelpMode = false;
  std::vector<THistoryRecord> HistoryRecord;
  std::string sImageFileName;
  std::string sTempPath;
  std::vector<std::string> slTempFileList;
  uint16_t iEditCount = 0, iEditMaxCount = 0;
  bool isEdited = false;
  bool isSaved = false;
  int iAnimationDirectionSign = -1;

  // ---- Lifecycle ----
  // Links the comparison window and the About box, created after this window; called once.
  void ConnectWindows(TFormOpacitySelect* opacitySelect, TFormAbout* about);
  void FormCreate();
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void ActionQuitExecute();
  void CheckFreeDiskSpace(const std::string& folder);
  // Shows a message and makes the fatal start-up stop (FormClose will not run).
  [[noreturn]] void FatalStartupStop();
  // Text of key in [Messages] of the language file, def when missing.
  std::string MessageText(const std::string& key, const std::string& def) const;
  std::unique_ptr<TMemIniFile> OpenLangFile(const std::string& name) const;
  void TranslateComponents(QWidget* window);

  // ---- Exchange ----
  // The receive step, run once at the end of FormShow: with parameters on the command line,
  // shows the host's client in the caption and opens image 0 of the exchange; a message names
  // the file when it yields no record. Then the zoom slider goes to its maximum.
  void TimerInterFaceBATimer();

  // ---- Layout and control state ----
  void UpdateControls(bool pImgLoaded);
  void LayoutCategoryButtons();
  void PanelMakeUpResize();

  // ---- Canvas ----
  void CreatePaintingObjects();
  void UpdateBrushSize();
  void GaugeBarZoomChange(TGaugeBar* Sender);
  void GaugeBarSpotSizeChange(TGaugeBar* Sender);
  void GaugeBarSpotIntensityChange(TGaugeBar* Sender);
  // delta: 120 per notch; returns false so that a list under the pointer scrolls as well.
  bool FormMouseWheel(int delta);
  void ImgViewMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImgViewMouseMove(TShiftState Shift, int X, int Y);
  // The end of a stroke: one history step, whichever button was released; only the left button
  // records the current product as used.
  void ImgViewMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImgViewPaintStage(TBitmap32& Buffer, int StageNum);
  // Ends a stroke still in progress as its release would: paint in the drawing layer that no
  // history step holds yet becomes one (the product is recorded unless the right button alone is
  // held), and the release that follows makes no second step. Undo, redo, open, save and close
  // call it first, so that none of them ever sees half a stroke.
  void EndStroke();
  void TimerPauseTimer();
  // Attaches the painting mouse handlers (active) or handlers that do nothing.
  void AttachCanvasHandlers(bool active);

  // ---- Palette and selection ----
  void CheckPaletteKey();
  void ActionLoadPaletteExecute();
  void CategoryButtonsCategoriesItemsClick(TCategoryButtons* Sender);
  TColor GetSelectedGlyphColor() const;
  void AddHistoryRecord();

  // ---- Document ----
  // The opacity reported by the comparison window becomes the drawing layer's master alpha while
  // the layer is visible.
  void SetDrawLayerOpacity(uint8_t opacity);
  void ActionOpenImageExecute();
  // Decodes the file, and only when that worked replaces the edit state with it. Returns
  // whether the picture was opened; on failure a message was shown and nothing changed.
  bool OpenImage(const std::string& FileName);
  void LoadImageFile(const TLoadedImage& image);
  void ClearTempFiles();
  void ActionSaveImageExecute();
  // Asks for a file name and saves the retouched picture; true when it was written.
  bool SaveImage();
  // Saves the retouched picture as FileName (format by its extension, at the opened size); on
  // failure an error naming the file is shown and isSaved stays as it was. True when written.
  bool SaveImageAs(const std::string& FileName);
  void ActionSaveSpotExecute();

  // ---- Edit history ----
  void ActionUndoExecute();
  void ActionRedoExecute();

  // ---- Report ----
  // Writes the used-products page to the history folder and opens it with the desktop's viewer;
  // a page that cannot be written is reported and not opened.
  void ActionShowUsedProductsExecute();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  void CreateWorkArea();
  void CreateDialogsAndTimers();
  QWidget* CreateSliderPanel(const char* panelName, const char* barName, const char* labelName,
                             const QString& caption, TGaugeBar*& bar, QLabel*& label);
  std::string ProductPicturePath(const std::string& path) const;
  // The history's view of the edit state.
  THistoryState HistoryState();
  // True when the drawing layer holds paint that no history step holds yet.
  bool HasUnrecordedPaint() const;
  // Steps 2-10 of a stroke's end; byLeftButton records the current product.
  void EndStrokeStep(bool byLeftButton);
  // Undo (forward false) or redo after ending a held stroke; a history file that cannot be
  // written or read is reported and leaves counters, picture and enabling as they were.
  void HistoryStep(bool forward);
  // Undo, redo and the commands' enabling: undo exactly when iEditCount > 0, redo exactly when
  // iEditCount < iEditMaxCount, the used-products page exactly when iEditMaxCount > 0.
  void UpdateHistoryActions();

  // The product picture shown under the category list; the placeholder is drawn into it.
  TBitmap32 FProductPicture;
  // This instance's own history folder (sTempPath), locked while the program runs.
  std::unique_ptr<THistoryFolder> FHistoryFolder;
  // EXIF block and colour profile of the opened file, kept by a save where the format allows.
  TImageMetadata FImageMetadata;
  // EndStroke has ended the stroke whose release is still to come.
  bool FStrokeEndedEarly = false;
  bool FShown = false;
  bool FCloseHandlerDetached = false;
  bool FClosed = false;
};
