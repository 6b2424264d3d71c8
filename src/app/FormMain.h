#pragma once
#include <QList>
#include <QMainWindow>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWindowRules.h"
#include "document/Document.h"
#include "image/ImageLoader.h"
#include "paint/Brush.h"
#include "paint/PenPressure.h"
#include "palette/LanguageChoice.h"
#include "palette/Palette.h"
#include "platform/core/Bitmap32.h"
#include "platform/core/Color32.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageTexts.h"
#include "platform/core/SettingsPlaces.h"
#include "platform/widgets/ShiftState.h"
#include "platform/widgets/TabletInput.h"

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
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
class TApplicationEvents;
class TBitmapLayer;
class TBrushLayer;
class TDecoderWait;
class EDecoderProcess;
class TDecoderJob;
class TCategoryButtons;
class TFormAbout;
class TFormHelp;
class TFormOpacitySelect;
class TGaugeBar;
class THistoryFolder;
class TImageList;
class TImgView32;
class TImgViewDivider;
class TInterfaceBA;
class TToolBarButton;
struct TSpotParams;
struct TLoadedImage;

// The main window. The picture being retouched is its TDocument, the brush and the product it
// lays its TBrush; its handlers gather values from the controls, call the document or the brush,
// and repaint. Controls and state are private: the class is split into topic files (lifecycle,
// layout, canvas, palette, document, ...) over this header, which share them. Others drive it
// through its commands below and read the document and the brush.
class TFormMain : public QMainWindow {
  Q_OBJECT

 public:
  // programFolder: where the palette, language and help files lie (with a trailing '/'), and
  // the settings file unless the folder cannot be written (see SettingsPlaces); the folder of the
  // executable in the program. parameters: the command-line parameters
  // after the program name, for the receive step. source: how pictures from outside are decoded
  // (the document's, see TDocument), outlives the window. Runs FormCreate.
  TFormMain(TPictureSource& source, const std::string& programFolder,
            std::vector<std::string> parameters = {});
  ~TFormMain() override;

  // An action whose menu entry has a caption of its own (Undo, Redo) names that entry in this
  // dynamic property: the language file's caption of the entry is the menu's text (text()), the
  // action's own caption the tool button's (iconText()).
  static constexpr const char* kMenuEntryName = "kosmaraMenuEntry";
  // A window whose title begins with text of its own before its caption (the main window's file
  // name) names that text in this dynamic property: a new language leaves it in front.
  static constexpr const char* kTitlePrefix = "kosmaraTitlePrefix";

  // Single: the work alone. SideBySide (Y): the photograph as opened in a view of its own left of
  // the work, at the work view's scale and scroll. Divider (Shift+Y): one view, the photograph
  // left of a draggable divider and the work right of it.
  enum class TViewMode { Single, SideBySide, Divider };

  // ---- What the window holds, to read ----
  // The picture being retouched: the opened file, its pictures, the history and the record.
  const TDocument& Document() const { return FDocument; }
  // The brush and the product it lays.
  const TBrush& Brush() const { return FBrush; }
  TViewMode ViewMode() const { return FViewMode; }
  TPenPressure PenPressureMode() const { return FBrush.PressureMode; }
  // The used-products entry of the selected product (empty without a selection).
  THistoryRecord SelectedProductRecord() const;
  // The recent pictures as Kosmara.ini lists them, most recent first.
  std::vector<std::string> RecentPictures() const;
  // Whether the whole picture shows in the view without scroll bars at zoom position.
  bool PictureFitsAtZoom(int position) const;

  // ---- Lifecycle ----
  // Links the comparison window and the About box, created after this window; called once.
  void ConnectWindows(TFormOpacitySelect* opacitySelect, TFormAbout* about);
  // Waits for a picture decoded by the decoder program with a TDecoderWait over this window (the
  // waiter of the program's TDecoderSource).
  void WaitForDecoder(TDecoderJob& job);
  // The first show restores the placement first.
  void setVisible(bool visible) override;
  // The close question, asked when strokes are unsaved before the work is left (closing, File >
  // Open, a dropped picture): true when the work may be left (No, or Yes and the work was
  // written at full strength); false on Cancel or a save that was cancelled or failed.
  bool FormCloseQuery();

  // ---- Commands ----
  void ActionOpenImageExecute();
  // Decodes the file, and only when that worked replaces the edit state with it (opened: see
  // TDocument::Open). Returns whether the picture was opened; on failure a message was shown and
  // nothing changed.
  bool OpenImage(const std::string& FileName, TDocument::TOpened opened = TDocument::TOpened::Given);
  // Opens a picture the user chose (open dialog, drop, desktop parameter) after any question
  // about the work: the view ignores the pointer until the pause after opening ends, and a
  // picture that opened counts as saved.
  void OpenChosenPicture(const std::string& FileName);
  // An entry of File > Open recent: for a file not found now, the artist is asked whether it
  // leaves the list; otherwise it opens as through File > Open, after the close question.
  void OpenRecentPicture(const std::string& FileName);
  void ActionSaveImageExecute();
  // Asks for a file name and saves the retouched picture; true when it was written. The save
  // command writes the picture as shown; the save before leaving the work writes it at full
  // strength (SavedLayerOpacity).
  bool SaveImage(TSaveOccasion occasion = TSaveOccasion::Command);
  // Saves the retouched picture as FileName (format by its extension, at the opened size); on
  // failure an error naming the file is shown and the picture's saved state stays as it was.
  // True when written.
  bool SaveImageAs(const std::string& FileName, TSaveOccasion occasion = TSaveOccasion::Command);
  void ActionUndoExecute();
  // Writes the used-products page to the history folder and opens it with the desktop's viewer;
  // a page that cannot be written is reported and not opened, and one that no program opens is
  // reported with its file.
  void ActionShowUsedProductsExecute();
  // The product selected in the category list becomes the brush's: its values, picture and colour,
  // and its category's spot size and intensity on the sliders.
  void CategoryButtonsCategoriesItemsClick(TCategoryButtons* Sender);
  // One spot of the brush at the pointer (X, Y in view pixels) into the document: toward the
  // product colour (Paint) or back toward the photograph; repaints only the view area of the
  // spot's square.
  void PaintSpotAt(int X, int Y, bool Paint);
  // The end of a stroke: one history step, whichever button was released; only the left button
  // records the current product as used.
  void ImgViewMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // Enables the controls that need a picture (pImgLoaded) or disables them.
  void UpdateControls(bool pImgLoaded);
  // delta: 120 per notch; returns false so that a list under the pointer scrolls as well. The
  // zoom keeps the picture point under anchor (view pixels of ImgView, the pointer over a view)
  // where it is; without one, the point at the middle of the view.
  bool FormMouseWheel(int delta, std::optional<TPoint> anchor = std::nullopt);
  // The zoom commands, all through the zoom slider (its range and handler): notches steps as the
  // wheel turns them, the largest zoom at which the whole picture fits the view. They zoom about
  // the middle of the view and the outline stays where it is. Nothing while the slider is disabled.
  void StepZoom(int notches);
  void ZoomToFit();
  void SetViewMode(TViewMode mode);
  // Applies the language file in use anew to everything already shown: the three windows and
  // the help window (built-in texts first, then the file's), the category captions, the dialogs'
  // filter names, the status bar and the Language menu.
  void ApplyInterfaceLanguage();
  // Opens the topic with the context number from the help file of the current language (see
  // OpenHelpWindow); when no help file can be read this is reported through the message service
  // and no window is shown.
  void HtmlHelpContext(uint32_t context);
  // A help request raised for the program: context requests (command 1, or 8 for a pop-up) open
  // the topic numbered data and return true (the platform's own help must not run); any other
  // command returns false.
  bool ApplicationEvents1Help(uint16_t Command, intptr_t Data);
  // From now on pictures from outside (opened photographs, product pictures) are decoded by the
  // decoder program helper in a process of its own (TDecoderProcess), waited for with a
  // TDecoderWait over this window; testAction goes to the helper (tests only). The program calls
  // it with DecoderProgramBeside(). Until then they decode in this process.
  void UseDecoderProcess(const std::string& helper, const std::string& testAction = {});

  // Applies the window texts of langIni to each window of the list (absent ones are skipped):
  // its caption, then the captions, hints and multi-line box lines of every component it owns,
  // in the order of the object tree. Windows of their own inside a window (other than its menus)
  // are not walked: they are translated as windows of their own. The caption of a menu entry
  // that an action names (kMenuEntryName) is that action's menu text.
  static void TranslateComponents(const std::vector<QWidget*>& windows, const TMemIniFile& langIni);
  // Sets property "Caption" or "Hint" of component to text when text is not empty and the
  // component has such a text; otherwise does nothing. A label that shows a picture has no
  // caption. The text shows as it stands, never as rich text.
  static void SetTextProperty(QObject* component, const std::string& property, const std::string& text);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  // One local file dragged over the window may be dropped; anything else is refused.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Window tests set up states no action makes quickly through it (tests/support/ui).
  friend struct TWindowAccess;

  // ---- Controls (object names are the language file's keys) ----
  QFrame* CoolBar1;
  QToolBar* ToolBar1;
  TToolBarButton *ToolButtonOpen, *ToolButtonSave, *ToolButtonUndo, *ToolButtonRedo;
  QWidget *PanelZoom, *PanelSpotSize, *PanelSpotIntensity;
  TGaugeBar *GaugeBarZoom, *GaugeBarSpotSize, *GaugeBarSpotIntensity;
  QLabel *LabelZoom, *LabelSpotSize, *LabelSpotIntesity;
  // Beside each slider's caption: its value ("126%", "75", "50%"), enabled with the caption.
  QLabel *LabelZoomValue, *LabelSpotSizeValue, *LabelSpotIntesityValue;
  QStatusBar* StatusBar;
  QLabel* StatusPanels[5];
  QSplitter* Splitter;
  QFrame* PanelMakeUp;
  TCategoryButtons* CategoryButtons;
  QLabel* ImageProduct;
  TImgView32* ImgView;
  QMenu *MenuFile, *MenuEdit, *ools1, *MenuHelp;
  // Extras > Language: the bundled languages by their own names; a choice applies at once.
  QMenu* MenuLanguage = nullptr;
  // Each command is one action, in its menu, on the tool bar and on the window alike.
  QAction *ActionOpenImage, *ActionSaveImage, *ActionUndo, *ActionRedo, *ActionQuit, *ActionLoadPalette,
      *ActionShowFormOpacitySelect, *ActionSaveSpot, *ActionSaveOptions, *ActionHelp, *ActionContextHelp,
      *ActionShowUsedProducts, *MenuAbout;
  // Named parts without texts of their own: the action list, the tool-bar and menu image lists
  // (the images come with the actions); ApplicationEvents1 below takes the application's events.
  QObject *ActionList1, *ImageList1, *ImageList2;
  std::unique_ptr<TImageList> ImageListButtonColors;
  QFileDialog *OpenPictureDialog, *SavePictureDialog;
  QTimer *TimerPause, *TimerInterFaceBA;
  // Owned here, not only as a child, so that it is gone before the widgets are torn down: the
  // application still delivers events then, also when the constructor throws.
  std::unique_ptr<TApplicationEvents> ApplicationEvents1;
  TFormHelp* FormHelp = nullptr;  // the help window, made on the first help request
  // The photograph's view of the side-by-side mode (hidden otherwise); the pointer over it moves
  // the outline to the same picture point in both views and paints nothing.
  TImgView32* ImgViewPhotograph = nullptr;
  TBrushLayer* PhotographOutline = nullptr;  // owned by ImgViewPhotograph
  TImgViewDivider* ViewDivider = nullptr;    // the divider over ImgView and DrawLayer
  QAction *MenuSplitView = nullptr, *MenuDividerView = nullptr;
  // View > zoom commands (Ctrl+plus, Ctrl+minus, Ctrl+0, Ctrl+1), File > Open recent, Extras >
  // Pen pressure; made with the menus.
  QMenu *MenuView = nullptr, *MenuOpenRecent = nullptr, *MenuPenPressure = nullptr;
  QAction *ActionZoomIn = nullptr, *ActionZoomOut = nullptr, *ActionZoomFit = nullptr,
          *ActionZoomOriginal = nullptr;
  QAction *ActionPressureIntensity = nullptr, *ActionPressureSize = nullptr, *ActionPressureOff = nullptr;

  // The other two windows, met only through their own small interfaces (ConnectWindows).
  TFormOpacitySelect* FormOpacitySelect = nullptr;
  TFormAbout* FormAbout = nullptr;

  // ---- Edit state ----
  TDocument FDocument;
  TBitmapLayer* DrawLayer = nullptr;  // owned by ImgView; shows FDocument.Drawing
  TBrushLayer* BrushLayer = nullptr;  // owned by ImgView
  TBrush FBrush;
  TPalette FPalette;                          // the palette as last loaded (ActionLoadPaletteExecute)
  std::unique_ptr<TInterfaceBA> InterfaceBA;  // the exchange, only while the receive step runs
  std::vector<std::string> slParameters;      // command-line parameters 1 .. n (host exchange)
  std::string sProgramFolder, sIniFileName, sPaletteFileName, sLangFileName, m_asHelpFile;
  // Folder of Kosmara.ini and the folders the palette, language and camera files are read from.
  TSettingsPlaces SettingsPlaces;
  std::unique_ptr<TMemIniFile> LangIni;
  bool isWheel = false;
  bool lHelpMode = false;
  int iAnimationDirectionSign = -1;
  // The wait of the decoding under way, else null; closing the window cancels it.
  TDecoderWait* DecoderWaiting = nullptr;
  std::string sDecoderProgram;

  // ---- Lifecycle ----
  void FormCreate();
  void FormShow();
  // Size and place from [FormMain] of the settings file, Top and Left clamped to the screen. Run
  // once, just before the window is first shown: Width and Height are the inner area's size, Top
  // and Left the frame's corner, as FormClose writes them.
  void RestorePlacement();
  // Shrinks and moves the window, frame included, into its screen's available area along an axis
  // where it is larger than that area (FitFrame).
  void FitFrameOnScreen();
  void FormClose();
  void ActionQuitExecute();
  void CheckFreeDiskSpace(const std::string& folder);
  // Shows a message and makes the fatal start-up stop (FormClose will not run).
  [[noreturn]] void FatalStartupStop();
  // The language file at path read into memory; nothing when there is none.
  std::unique_ptr<TMemIniFile> OpenLangFile(const std::string& path) const;
  // Which language file this run reads (see ChooseLanguage): a KSLang.ini of the user's own, the
  // Language menu's choice, the desktop's language (LC_ALL, LC_MESSAGES, LANG), English. Sets
  // sLangFileName and the message texts' file, and loads Qt's own texts for its language.
  void ChooseInterfaceLanguage();
  // A language chosen in the menu: kept in Kosmara.ini ([Language] File) and applied at once.
  void MenuLanguageClick(const std::string& fileName);
  // Fills the Language menu: one entry per file in lang/, the one in use ticked; with a
  // KSLang.ini of the user's own, that file ticked and the others disabled.
  void UpdateLanguageMenu();
  // The open and save dialogs' filters, named in the language in use.
  void ApplyDialogFilters();

  // ---- About ----
  // Shows the About box without making it modal.
  void MenuAboutClick();

  // ---- Exchange ----
  // The receive step, run once at the end of FormShow. A picture as the only parameter opens as
  // through File > Open (OpenChosenPicture), zoom included. Other parameters are a host's
  // exchange: shows the host's client in the caption and opens image 0 of the exchange; a message
  // names the file when it yields no record. Then the zoom slider goes to its maximum.
  void TimerInterFaceBATimer();
  // The receive step once the exchange component is made (TimerInterFaceBATimer).
  void ReceivePicture();

  // ---- Layout and control state ----
  void LayoutCategoryButtons();
  void PanelMakeUpResize();
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  void CreateWorkArea();
  void CreateDialogsAndTimers();
  void CreateLanguageMenu();
  // File name, date and size of the open picture in the status bar, as the language writes them.
  void ShowImageFileFacts();
  // A slider's panel: the slider, and under it its caption and, beside it, value (named
  // labelName + "Value"); the two centred together.
  QWidget* CreateSliderPanel(const char* panelName, const char* barName, const char* labelName,
                             const QString& caption, TGaugeBar*& bar, QLabel*& label, QLabel*& value);
  // The sliders' values beside their captions: the zoom in percent (ZoomPercent), the spot size,
  // the intensity in percent. Run at every change of a slider's position and after the language's
  // texts were applied.
  void ShowSliderValues();

  // ---- Canvas ----
  void CreatePaintingObjects();
  void UpdateBrushSize();
  void GaugeBarZoomChange(TGaugeBar* Sender);
  void GaugeBarSpotSizeChange(TGaugeBar* Sender);
  void GaugeBarSpotIntensityChange(TGaugeBar* Sender);
  // The zoom slider set to position, the picture point under anchor (view pixels of ImgView)
  // kept where it is. A position the slider already has changes nothing.
  void SetZoomAbout(int position, TPoint anchor);
  // The middle of ImgView's viewport, in its view pixels.
  TPoint ViewCentre() const;
  void ImgViewMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImgViewMouseMove(TShiftState Shift, int X, int Y);
  void ImgViewPaintStage(TBitmap32& Buffer, int StageNum);
  // "[" and "]": the spot-size slider steps down or up by its large step, through the slider so
  // that the stored size follows; the outline stays where it is. Nothing while it is disabled.
  void StepSpotSize(int steps);
  // Held "\": true hides the drawing layer, so the photograph shows as opened; false shows the
  // work again at the comparison window's opacity. The edit state does not change. The release
  // of the key that started it (matched by its scan code), or the window's losing the focus,
  // shows the work again.
  void ShowOriginal(bool show);
  // Ends a stroke still in progress as its release would: paint in the drawing layer that no
  // history step holds yet becomes one (the product is recorded unless the right button alone is
  // held), and the release that follows makes no second step. Undo, redo, open, save and close
  // call it first, so that none of them ever sees half a stroke. False when the history could not
  // take the paint (reported; the paint stays in the picture).
  bool EndStroke();
  void TimerPauseTimer();
  // Attaches the painting mouse handlers (active) or handlers that do nothing.
  void AttachCanvasHandlers(bool active);

  // ---- Before and after (FormMainSplitView.cpp) ----
  // The mode asked for, or the single view when it is already shown (Y, Shift+Y, View menu).
  void ToggleViewMode(TViewMode mode);
  // Makes the photograph's view, the divider and the View menu's entries; part of the creation.
  void CreateSplitView();
  // The photograph's view takes the work view's scale and scroll, and the outline its twin.
  void FollowWorkView();
  // Scrolls the work view so that bitmap pixel bitmapPoint lies at its middle, as far as the
  // scroll bars reach.
  void CentreWorkViewOn(TPoint bitmapPoint);
  // The photograph's view shows FDocument.Bmp32ORIG.
  void ShowPhotographPicture();
  // The photograph's outline at the picture point of the work view's outline.
  void MirrorOutline();

  // ---- Palette and selection ----
  void CheckPaletteKey();
  // Reads the palette file (TPalette) and fills the category list with its products, the brush
  // with the categories' stored spot sizes and intensities.
  void ActionLoadPaletteExecute();
  TColor GetSelectedGlyphColor() const;
  // The selected product of the palette; null without a selection.
  const TProduct* SelectedProduct() const;
  std::string ProductPicturePath(const std::string& path) const;

  // ---- Document ----
  // The opacity reported by the comparison window becomes the drawing layer's master alpha while
  // the layer is visible.
  void SetDrawLayerOpacity(uint8_t opacity);
  // Shows the document's newly opened picture: view, drawing layer, sizes and sliders; a picture
  // that fits the view at 1:1 is shown as large as it fits (OpeningZoomPosition), a larger one at 1:1.
  void ShowOpenedPicture();
  // A line in the status bar for 20 seconds: the name of the file the picture was saved as, then
  // what the file could not carry of the photograph's data.
  void ShowSaved(const std::string& FileName, const TMetadataLeftOut& left);
  // The title: the open picture's file name, marked with " *" while there is unsaved work
  // (TDocument::HasUnsavedWork), in front of the caption ("photo.jpg * - Kosmara"); the caption
  // alone while no picture is open. Run whenever the document's state may have changed.
  void UpdateWindowTitle();
  void ActionSaveSpotExecute();
  // Extras > Save options: the JPEG quality and colour sampling, kept in Kosmara.ini.
  void ActionSaveOptionsExecute();

  // ---- Decoding ----
  // The message for a decoding that failed outside this process, or nothing (cancelled).
  std::optional<std::string> DecoderFailureText(const EDecoderProcess& e, const std::string& FileName) const;
  // The message of a save whose photograph could not be read again: the sentence saying so, then
  // the reason (failure: TDocument::PhotographFailure).
  std::string PhotographFailureText(std::exception_ptr failure) const;

  // ---- Edit history ----
  void ActionRedoExecute();
  // A stroke's end handed to the document (released, or held and ended early) with the selected
  // product's record, then the commands' enabling and the messages: a history file that cannot
  // be written (false), a full history.
  bool EndStrokeStep(bool byLeftButton, bool held);
  // Undo (forward false) or redo after ending a held stroke; a history file that cannot be
  // written or read is reported and leaves counters, picture and enabling as they were. Paint
  // that no step could take stops the step, which would otherwise drop it from the picture.
  void HistoryStep(bool forward);
  // Undo, redo and the used-products page enabled as the document allows; the title follows.
  void UpdateHistoryActions();

  // ---- Desktop ----
  // A picture dropped from a file manager opens as through File > Open: after the close question
  // when strokes are unsaved (Cancel, or Yes with a save that fails, keeps the work as it is).
  void OpenDroppedPicture(const std::string& FileName);

  // ---- Moving around, the pen and recent pictures ----
  void CreateNavigation();
  // The pen-pressure choice and the recent pictures from the settings file; part of the first show.
  void RestoreNavigationSettings();
  // The zoom slider at any position, or at 1:1 (zoom 0), about the middle of the view (StepZoom).
  void ZoomTo(int position);
  void ZoomOneToOne();
  // Enables the zoom commands with the zoom slider.
  void UpdateNavigationActions(bool pImgLoaded);
  // Held space: a left drag moves the picture instead of painting (the middle button always does).
  void HoldHandScrollKey(bool held);
  // A pen on the canvas acts as the mouse: the tip as the left button, the eraser end's tip as the
  // right button (it brings the photograph back); its pressure shapes each spot (the brush's
  // Pressure with the Pen pressure setting). Always used while a picture is open.
  bool ImgViewTablet(const TTabletInput& input);
  // Attaches ImgViewTablet (active) or leaves pens to the platform's mouse events.
  void AttachPenHandler(bool active);
  // Extras > Pen pressure: kept in Kosmara.ini ([Pen] Pressure) and used from the next spot on.
  void ChoosePenPressure(TPenPressure mode);
  // True while the stroke being painted restores the photograph (right button or eraser end).
  bool RestoreStrokeHeld() const;
  // A picture that opened goes first in the list (its absolute path).
  void RememberRecentPicture(const std::string& FileName);
  // One entry per recent picture, "&1 path"; the menu is disabled when there is none.
  void UpdateRecentMenu();

  // ---- Help ----
  // Connects the help actions and the application-wide hook; part of the creation.
  void CreateHelp();
  // Shows the help file's table of contents with its first topic.
  void ActionHelpExecute();
  // Starts the what's-this mode: the next left press anywhere in the program ends it (see
  // ApplicationEvents1Message).
  void ActionContextHelpExecute();
  // The application-wide hook: in the what's-this mode a left press ends the mode; on a direct
  // child control of this window (tool bar band, image view, splitter, product panel, status bar;
  // the point taken in this window's coordinates whichever window got the press) it opens that
  // control's topic, or topic 1000, and returns true so that the press goes no further.
  bool ApplicationEvents1Message(QObject* receiver, QEvent* event);
  // The help window with the help file freshly read, or null after the message saying why not:
  // the file the language file names, else the English one; m_asHelpFile is the one read (or the
  // last one tried).
  TFormHelp* OpenHelpWindow();
  void EndHelpMode();

  TViewMode FViewMode = TViewMode::Single;
  QList<int> FSplitterSizes;  // the splitter's sizes before the photograph's view was shown
  // The product picture shown under the category list; the placeholder is drawn into it.
  TBitmap32 FProductPicture;
  // This instance's own history folder (the document's), locked while the program runs.
  std::unique_ptr<THistoryFolder> FHistoryFolder;
  // The bundled language files, the language in use, and the file chosen in the menu.
  std::vector<TLanguageFile> FLanguageFiles;
  TLanguageChoice FLanguage;
  std::string FChosenLanguage;
  // Name, date and size of the open picture's file; nothing before a picture is open.
  std::optional<TImageFileFacts> FImageFacts;
  // The view point the zoom in progress keeps in place (SetZoomAbout); none for the slider's own
  // moves, which keep the scroll position.
  std::optional<TPoint> FZoomAnchor;
  bool FShown = false;
  bool FPlaced = false;
  bool FCloseHandlerDetached = false;
  bool FClosed = false;
  bool FOriginalShown = false;  // "\" is held
  quint32 FOriginalKey = 0;     // the scan code of the key that showed the photograph (0: none known)
  bool FPenErasing = false;     // the eraser end's tip is down
};
