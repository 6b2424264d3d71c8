// The main window on the offscreen platform: start-up, placement, close path, control state,
// image opening and the palette's products.
#include <FreeImage.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "app/MainWindowRules.h"
#include "document/ui/FormOpacitySelect.h"
#include "image/ImageLoader.h"
#include "paint/ui/BrushLayer.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/ButtonCategory.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"
#include "support/ExifJpeg.h"
#include "support/PictureFiles.h"
#include "support/ui/WindowAccess.h"
#include "support/ui/WindowFixture.h"

namespace {

// WritePalette puts a computed key in place of the 0 here; paletteFaultsStopTheProgram reads that
// key back and relies on it. The entries cover the layout cases: two products in category 1, none
// in 2, one in 3, and one in category 0, which gets no button. Colours are written blue, green,
// red, so $000000FF is pure red. Product A leaves out Alpha, Weight and Gloss to show their
// defaults.
const std::string kSmallPalette =
    "[Global]\nKey=0\n"
    "[B]\nCategory=1\nColor=$000000FF\nCaption=B\nName=Product B\nAlpha=90\nWeight=4\nGloss=20\n"
    "[A]\nCategory=1\nColor=$00FFFFFF\nCaption=A\nName=Product A\n"
    "[Nowhere]\nCategory=0\nColor=$00123456\n"
    "[Third]\nCategory=3\nColor=$00202020\nCaption=T\nName=Third product\nLink=https://example.com/t\n";

}  // namespace

// The tests share the fixture's folder, services and windows. Files the program reads at start-up,
// the palette and Kosmara.ini, must be written before Start. The answers to message boxes are
// queued in services->Answers before the step that asks, and what was shown is read back from
// services->Messages. A test that starts the program more than once resets windows between the
// starts.
class TestFormMain : public QObject, TWindowFixture {
  Q_OBJECT

 private slots:
  // Qt Test runs init and cleanup around every test function and around every data row, so no row
  // sees the settings or messages of another.
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  // With no stored placement the window takes the default size, cut to what the screen leaves once
  // the frame is counted, and sits at the corner. The settings are read after close because the
  // close is what writes them.
  void firstStartUsesDefaultPlacementAndWritesItOnClose() {
    TFormMain* f = Start();
    // 1024 x 768, within the screen's available size, frame included.
    const QSize available = QGuiApplication::primaryScreen()->availableSize();
    // The frame's thickness is the difference between the outer and the inner size; the stored
    // Width and Height are the inner size, so the frame has to come off the available area first.
    const QSize border = f->frameGeometry().size() - f->size();
    const int width = std::min(1024, available.width() - border.width()),
              height = std::min(768, available.height() - border.height());
    QCOMPARE(f->width(), width);
    QCOMPARE(f->height(), height);
    QCOMPARE(f->pos(), QPoint(0, 0));
    QVERIFY(f->close());
    TIniFile ini(folder->File("Kosmara.ini"));
    QCOMPARE(ini.ReadInteger("FormMain", "Width", 0), width);
    QCOMPARE(ini.ReadInteger("FormMain", "Height", 0), height);
    // The fallback is -1 because 0 is the expected value: with a fallback of 0 an entry that was
    // not written would pass unnoticed.
    QCOMPARE(ini.ReadInteger("FormMain", "Top", -1), 0);
    QCOMPARE(ini.ReadInteger("FormMain", "Left", -1), 0);
  }

  // One number serves as both Top and Left, so each row tests two edges at once.
  void storedPlacementIsClampedToTheScreen_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("far");  // beyond the screen's right and bottom edges
    QTest::newRow("above and left of the screen") << -100000 << false;
    QTest::newRow("below and right of the screen") << 100000 << true;
  }
  // Half of the window must stay on the screen. For 700 x 500 the lowest position is -350, -250,
  // and the highest is the screen's size less 350 and 250. The stored size itself is valid and
  // must come back unchanged.
  void storedPlacementIsClampedToTheScreen() {
    QFETCH(int, stored);
    QFETCH(bool, far);
    folder->Write("Kosmara.ini",
                  QString("[FormMain]\nWidth=700\nHeight=500\nTop=%1\nLeft=%1\n").arg(stored).toStdString());
    TFormMain* f = Start();
    // The position is limited against the whole screen, not the available area that limits the
    // size.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QCOMPARE(f->size(), QSize(700, 500));
    QCOMPARE(f->pos(), far ? QPoint(screen.width() - 350, screen.height() - 250) : QPoint(-350, -250));
  }

  // The offscreen windows have a frame: a placement restored as the inner area's corner but stored
  // as the frame's (or the other way round) moves the window by the frame at every start.
  void placementComesBackWhereItWasStored_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::newRow("inside the screen") << 50 << 100;
    QTest::newRow("at the corner") << 0 << 0;
    QTest::newRow("partly off the screen") << -120 << -40;
  }
  // Three runs, each reading what the one before wrote, make a shift add up: a frame error of a
  // few pixels would already fail in the second run. Both the position on the screen and the
  // numbers in the file are compared, since an error in reading could cancel one in writing.
  void placementComesBackWhereItWasStored() {
    QFETCH(int, left);
    QFETCH(int, top);
    folder->Write(
        "Kosmara.ini",
        QString("[FormMain]\nWidth=700\nHeight=500\nTop=%1\nLeft=%2\n").arg(top).arg(left).toStdString());
    for (int run = 0; run < 3; ++run) {
      TFormMain* f = Start();
      QCOMPARE(f->pos(), QPoint(left, top));
      QCOMPARE(f->size(), QSize(700, 500));
      QVERIFY(f->close());
      // The windows must be gone before the next Start, which builds a new set from the file just
      // written.
      windows.reset();
      TIniFile ini(folder->File("Kosmara.ini"));
      // The fallback 9999 matches no row, so an entry that was not written fails the comparison.
      QCOMPARE(ini.ReadInteger("FormMain", "Left", 9999), left);
      QCOMPARE(ini.ReadInteger("FormMain", "Top", 9999), top);
      QCOMPARE(ini.ReadInteger("FormMain", "Width", 0), 700);
      QCOMPARE(ini.ReadInteger("FormMain", "Height", 0), 500);
    }
  }

  // 100000 x 100000 pixels at 4 bytes each make the 40 GB. The frame's size must equal the
  // available area exactly, so the inner size ends up smaller by the frame, and the view inside
  // must fit too.
  void storedSizeIsClampedToTheAvailableScreen() {
    // A damaged settings file: the view would ask for a buffer of 40 GB.
    folder->Write("Kosmara.ini", "[FormMain]\nWidth=100000\nHeight=100000\nTop=0\nLeft=0\n");
    TFormMain* f = Start();
    const QSize available = QGuiApplication::primaryScreen()->availableSize();
    QCOMPARE(f->frameGeometry().size(), available);  // the frame fits the screen
    QCOMPARE(f->pos(), QPoint(0, 0));
    QVERIFY(View(f)->width() <= available.width());
    QVERIFY(View(f)->height() <= available.height());
  }

  // Finds the exact limit: 155716209 free bytes pass in silence, one byte less brings the warning.
  // Ignore lets the start go on, while Abort ends it with EFatalStop.
  void freeSpaceWarningBoundary() {
    DeleteFile(folder->File("KSLang.ini"));  // the messages' built-in texts
    services->FreeBytes = 155716209;
    Start({}, false);
    QVERIFY(services->Messages.empty());
    // Ends the first start, so that the next one runs the check again with the new number of free
    // bytes.
    windows.reset();

    services->FreeBytes = 155716208;
    services->Answers = {TModalResult::mrIgnore};
    Start({}, false);
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Text,
             std::string("Not enough free disk space detected. Program may run unstable."));
    QCOMPARE(services->Messages[0].Buttons, TMsgDlgButtons(mbAbort | mbIgnore));
    QCOMPARE(services->FatalStops, 0);
    windows.reset();

    services->Answers = {TModalResult::mrAbort};
    // The exception has to leave Start itself; the counter then shows that the stop was requested
    // once, and that the Ignore before it did not count.
    QVERIFY_THROWS_EXCEPTION(EFatalStop, Start({}, false));
    QCOMPARE(services->FatalStops, 1);
  }

  // An empty optional stands for a query that failed. It must not be treated as zero bytes free,
  // which would bring up the warning.
  void failedFreeSpaceQuerySaysNothing() {
    services->FreeBytes = std::nullopt;
    Start({}, false);
    QVERIFY(services->Messages.empty());
  }

  // Three closes use up the three queued answers in order, and each asks once, hence three
  // messages at the end. Unsaved work means isEdited set and isSaved clear;
  // closeAfterSavingAsksNothing covers the other case.
  void closeWithUnsavedStrokesAsks() {
    DeleteFile(folder->File("KSLang.ini"));  // the messages' built-in texts
    TFormMain* f = Start();
    EditDocument(f).isEdited = true;
    EditDocument(f).isSaved = false;
    services->Answers = {TModalResult::mrCancel, TModalResult::mrYes, TModalResult::mrNo};
    QVERIFY(!f->close());  // Cancel
    QCOMPARE(services->Messages.back().Text, std::string("ConfirmClose"));
    QCOMPARE(services->Messages.back().Type, TMsgDlgType::mtConfirmation);
    // The save dialog blocks inside close, so its rejection has to be queued beforehand; the timer
    // fires once the dialog's own event loop is running.
    QTimer::singleShot(0, FileDialog(f, "SavePictureDialog"), &QDialog::reject);
    QVERIFY(!f->close());  // Yes, but the save dialog was cancelled: the picture must not be lost
    QVERIFY(f->close());   // No
    QCOMPARE(services->Messages.size(), size_t(3));
  }

  // Ctrl+Q closes the window as its close box does: through the close question.
  void ctrlQClosesThroughTheCloseQuestion() {
    TFormMain* f = Start();
    f->activateWindow();
    // Shortcuts reach a window only while it is active, so the key is sent after the activation
    // has taken effect.
    QVERIFY(QTest::qWaitForWindowActive(f));
    EditDocument(f).isEdited = true;
    EditDocument(f).isSaved = false;
    services->Answers = {TModalResult::mrCancel, TModalResult::mrNo};
    QTest::keySequence(f, QKeySequence("Ctrl+Q"));
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages.back().Type, TMsgDlgType::mtConfirmation);
    QVERIFY(f->isVisible());
    QTest::keySequence(f, QKeySequence("Ctrl+Q"));
    QCOMPARE(services->Messages.size(), size_t(2));
    QVERIFY(!f->isVisible());
  }

  // isEdited alone must not bring up the question: strokes that have been saved are no reason to
  // ask.
  void closeAfterSavingAsksNothing() {
    TFormMain* f = Start();
    EditDocument(f).isEdited = true;
    EditDocument(f).isSaved = true;
    QVERIFY(f->close());
    QVERIFY(services->Messages.empty());
  }

  // Goes through three states: no picture, a picture just opened, and a picture with strokes to
  // undo and redo. A control that is enabled too early would act on a document that is not there.
  void controlsFollowThePicture() {
    TFormMain* f = Start();
    QVERIFY(!Slider(f, "GaugeBarZoom")->isEnabled());
    QVERIFY(!Action(f, "ActionSaveImage")->isEnabled());
    QVERIFY(!CategoryList(f)->isEnabled());
    QVERIFY(!Label(f, "LabelSpotIntesity")->isEnabled());
    QVERIFY(!Action(f, "ActionUndo")->isEnabled() && !Action(f, "ActionRedo")->isEnabled());
    QVERIFY(!Outline(f)->Visible());
    // The canvas takes no strokes because its mouse handler is unset, not because the handler
    // checks for a picture; opening one sets it.
    QVERIFY(!View(f)->OnMouseDown);
    QVERIFY(Action(f, "ActionOpenImage")->isEnabled());

    QVERIFY(OpenPicture(SamplePortraitFile()));
    QVERIFY(services->Messages.empty());
    QVERIFY(Slider(f, "GaugeBarZoom")->isEnabled() && Slider(f, "GaugeBarSpotSize")->isEnabled());
    QVERIFY(Action(f, "ActionSaveImage")->isEnabled() && Action(f, "ActionSaveSpot")->isEnabled());
    QVERIFY(Action(f, "ActionShowFormOpacitySelect")->isEnabled());
    QVERIFY(CategoryList(f)->isEnabled());
    QCOMPARE(CategoryList(f)->BackgroundColor(), QColor(Qt::white));
    QVERIFY(Outline(f)->Visible());
    QVERIFY(View(f)->OnMouseDown);
    QVERIFY(!Action(f, "ActionUndo")->isEnabled() && !Action(f, "ActionRedo")->isEnabled());
    QVERIFY(!Action(f, "ActionShowUsedProducts")->isEnabled() &&
            !Action(f, "ActionShowUsedProducts")->isEnabled());
    QVERIFY(Action(f, "ActionShowUsedProducts")->isVisible());
    // Black text on the pale headers, white on the first lipstick's crimson, which the opening chose.
    for (int i = 0; i < CategoryList(f)->CategoryCount(); ++i) {
      QCOMPARE(CategoryList(f)->Category(i)->TextColor(), TColor(i == 0 ? 0x00FFFFFF : 0));
      QVERIFY(!CategoryList(f)->Category(i)->Collapsed());
    }

    // One stroke in place out of two recorded: the first can be undone and the second redone, so
    // both actions must be enabled. The history does not update the actions by itself, which is
    // why UpdateControls follows.
    EditDocument(f).History().Start(1, 2);
    f->UpdateControls(true);
    QVERIFY(Action(f, "ActionUndo")->isEnabled() && Action(f, "ActionRedo")->isEnabled());
    QVERIFY(Action(f, "ActionShowUsedProducts")->isEnabled() &&
            Action(f, "ActionShowUsedProducts")->isEnabled());
  }

  // Follows the opacity from the comparison window to the layer's MasterAlpha. While the layer is
  // hidden the slider may move, here to 40, but the layer keeps 100; the new value arrives with
  // UpdateControls once the layer is visible. Opening a picture puts both back to 255.
  void comparisonWindowOpacityReachesTheDrawingLayer() {
    TFormMain* f = Start();
    QVERIFY(OpenPicture(SamplePortraitFile()));
    TFormOpacitySelect* compare = windows->FormOpacitySelect();
    compare->GaugeBarOpacity->SetPosition(100);  // as the user's drag
    QCOMPARE(DrawingLayer(f)->Bitmap().MasterAlpha, uint8_t(100));
    DrawingLayer(f)->SetVisible(false);  // a hidden layer keeps its opacity
    compare->SetOpacity(40);
    QCOMPARE(DrawingLayer(f)->Bitmap().MasterAlpha, uint8_t(100));
    DrawingLayer(f)->SetVisible(true);
    f->UpdateControls(true);  // applies the slider's position
    QCOMPARE(DrawingLayer(f)->Bitmap().MasterAlpha, uint8_t(40));
    QVERIFY(OpenPicture(SamplePortraitFile()));
    QCOMPARE(compare->Opacity(), uint8_t(255));
    QCOMPARE(DrawingLayer(f)->Bitmap().MasterAlpha, uint8_t(255));
  }

  // The timer's handler is called directly, so the result does not depend on time. From 5 the
  // first tick reaches the lower end, stops at 1 and sets the direction to 1; the second adds 10
  // and gives 11.
  void comparisonAnimationTurnsInTheMainWindowAndStopsOnClose() {
    TFormMain* f = Start();
    QVERIFY(OpenPicture(SamplePortraitFile()));
    TFormOpacitySelect* compare = windows->FormOpacitySelect();
    compare->SetOpacity(5);
    compare->TimerAnimationTimer();
    QCOMPARE(AnimationDirection(f), 1);
    QCOMPARE(DrawingLayer(f)->Bitmap().MasterAlpha, uint8_t(1));
    compare->TimerAnimationTimer();
    QCOMPARE(DrawingLayer(f)->Bitmap().MasterAlpha, uint8_t(11));

    Action(f, "ActionShowFormOpacitySelect")->trigger();
    // The window is closed with the animation switched on, the case in which a running timer would
    // go on changing the picture behind it. Full opacity must also come back, or the artist would
    // be left with a half-transparent layer.
    compare->CheckBoxAnimate->setChecked(true);
    QVERIFY(compare->close());
    QVERIFY(!compare->TimerAnimation->isActive());  // the view stops changing behind it
    QCOMPARE(DrawingLayer(f)->Bitmap().MasterAlpha, uint8_t(255));
  }

  // The comparison window opens beside the main window on its screen, titled as the menu entry;
  // moved by the artist, it opens again where she left it.
  void comparisonWindowOpensBesideTheMainWindow() {
    // The expected place is worked out with the same PlaceBeside the program's rules offer, so
    // this checks what goes into it: frames rather than inner sizes, and the available area of the
    // main window's own screen.
    TFormMain* f = Start();
    QVERIFY(f->OpenImage(SamplePortraitFile()));
    TFormOpacitySelect* compare = windows->FormOpacitySelect();
    auto* show = f->findChild<QAction*>("ActionShowFormOpacitySelect");
    QVERIFY(show);
    show->trigger();
    QVERIFY(compare->isVisible());
    QCOMPARE(compare->windowTitle(), show->text());
    const QRect frame = f->frameGeometry(), area = f->screen()->availableGeometry();
    // The main window's frame thickness is used for the comparison window too, as both are
    // ordinary framed windows on the same platform.
    const QSize border = frame.size() - f->size();
    const auto [x, y] =
        PlaceBeside({frame.x(), frame.y(), frame.width(), frame.height()}, compare->width() + border.width(),
                    compare->height() + border.height(), {area.x(), area.y(), area.width(), area.height()});
    QCOMPARE(compare->pos(), QPoint(x, y));
    QVERIFY(area.contains(compare->geometry()));
    QVERIFY(compare->close());
    // Stands for the artist moving the window. The second opening must leave it there instead of
    // placing it beside the main window again.
    compare->move(area.topLeft() + QPoint(33, 44));
    show->trigger();
    QCOMPARE(compare->pos(), area.topLeft() + QPoint(33, 44));
  }

  // The rows follow from two rules. A picture at least as wide as it is high has the scale 1024 /
  // width, a higher one 768 / height. The picture is reduced by a scale below 1 and keeps its size
  // with a scale above 1.
  void openingReducesLargePictures_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("workW");
    QTest::addColumn<int>("workH");
    QTest::newRow("3000x2000") << 3000 << 2000 << double(1024.0L / 3000) << 1024 << 683;
    QTest::newRow("2000x3000") << 2000 << 3000 << 0.256 << 512 << 768;
    // 1365 * 0.5 is 682.5, and the half rounds to the even 682; 3000x2000 above gives 682.67 and
    // so 683.
    QTest::newRow("2048x1365") << 2048 << 1365 << 0.5 << 1024 << 682;
    QTest::newRow("800x600") << 800 << 600 << 1.28 << 800 << 600;
    // A square counts as wide: 1024 / 1000 is 1.024, so it keeps its size although it is higher
    // than 768.
    QTest::newRow("1000x1000") << 1000 << 1000 << 1.024 << 1000 << 1000;
    // The height decides: 768 / 900 is 0.853, and 700 times that is 597.3, so 597.
    QTest::newRow("700x900") << 700 << 900 << double(768.0L / 900) << 597 << 768;
  }

  // The document remembers the full size, which the status bar shows, while the bitmaps it works
  // on have the reduced size. These must agree with each other and with the gloss matrix, as they
  // describe the same pixels.
  void openingReducesLargePictures() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, scale);
    QFETCH(int, workW);
    QFETCH(int, workH);
    TFormMain* f = Start();
    QVERIFY(OpenPicture(Picture("picture.bmp", w, h)));
    QCOMPARE(f->Document().dSpotScale, scale);
    QCOMPARE(f->Document().iWidthOrig, uint32_t(w));
    QCOMPARE(f->Document().iHeightOrig, uint32_t(h));
    for (const TBitmap32* b :
         std::initializer_list<const TBitmap32*>{&View(f)->Bitmap, &DrawingLayer(f)->Bitmap(),
                                                 &f->Document().Bmp32WORK, &f->Document().Bmp32ORIG}) {
      QCOMPARE(b->Width(), workW);
      QCOMPARE(b->Height(), workH);
    }
    QCOMPARE(f->Document().aGlossMatrix.Width(), workW);
    QCOMPARE(f->Document().aGlossMatrix.Height(), workH);
    QCOMPARE(StatusPanel(f, 0)->text(), QString("picture.bmp"));
    QCOMPARE(StatusPanel(f, 3)->text(), QString("%1 x %2").arg(w).arg(h));
    QVERIFY(StatusPanel(f, 1)->text() != "Invalid file date" && !StatusPanel(f, 1)->text().isEmpty());
    QCOMPARE(View(f)->Bitmap.DrawMode, TDrawMode::dmBlend);
    QCOMPARE(DrawingLayer(f)->Bitmap().MasterAlpha, uint8_t(255));
    QCOMPARE(f->Document().Bmp32WORK.CombineMode, TCombineMode::cmMerge);  // its own settings stay
  }

  // A Targa file has no signature at its start, so its content alone does not tell the format and
  // the extension has to.
  void targaOpensThroughItsExtension() {
    TFormMain* f = Start();
    const std::string tga = Picture("face.tga", 40, 30, FIF_TARGA);
    QVERIFY(OpenPicture(tga));
    QCOMPARE(View(f)->Bitmap.Width(), 40);
    QVERIFY(services->Messages.empty());
  }

  void cameraPortraitOpensUpright() {
    TFormMain* f = Start();
    // Stored lying on its side, 64 wide and 32 high, red left and blue right; the camera says
    // "turn 90 degrees clockwise", so upright it is 32 x 64 with red on top.
    TFreeImageBitmap dib(FreeImage_Allocate(64, 32, 24));
    // FreeImage counts scan lines from the bottom, which makes no difference here because every
    // line is the same. The channel offsets come from FreeImage's constants, as the byte order
    // depends on the platform.
    for (unsigned y = 0; y < 32; ++y) {
      BYTE* line = FreeImage_GetScanLine(dib.get(), y);
      for (unsigned x = 0; x < 64; ++x) {
        line[3 * x + FI_RGBA_RED] = x < 32 ? 255 : 0;
        line[3 * x + FI_RGBA_GREEN] = 0;
        line[3 * x + FI_RGBA_BLUE] = x < 32 ? 0 : 255;
      }
    }
    // High quality keeps the JPEG's colours close to pure red and blue, well inside the limits of
    // 200 and 50 checked below.
    const std::string plain = SavePicture(dib.get(), FIF_JPEG, folder->File("plain.jpg"), JPEG_QUALITYSUPERB);
    QFile in(QString::fromStdString(plain));
    QVERIFY(in.open(QIODevice::ReadOnly));
    // Orientation 6 is the EXIF value for a picture that must be turned 90 degrees clockwise to
    // stand upright. That turn brings the left edge to the top.
    const std::string rotated = folder->Write("camera.jpg", WithOrientation(in.readAll().toStdString(), 6));
    QVERIFY(OpenPicture(rotated));
    // The turn comes before the size is recorded, so the document and the status bar give 32 x 64,
    // not the stored 64 x 32.
    QCOMPARE(f->Document().iWidthOrig, 32u);
    QCOMPARE(f->Document().iHeightOrig, 64u);
    QCOMPARE(StatusPanel(f, 3)->text(), QString("32 x 64"));
    // Both points lie in the middle of their halves, rows 0 to 31 and 32 to 63, away from the
    // border where JPEG mixes the colours.
    const TColor32 top = DrawingLayer(f)->Bitmap().Pixel(16, 8),
                   bottom = DrawingLayer(f)->Bitmap().Pixel(16, 56);
    QVERIFY(RedComponent(top) > 200 && BlueComponent(top) < 50);
    QVERIFY(BlueComponent(bottom) > 200 && RedComponent(bottom) < 50);
  }

  // A name typed into the open or save dialog shows the names that complete it in a list of its
  // own; confirmed with Enter in the name field, the dialog does its work and the list closes
  // with it.
  void completionListClosesWithTheDialog_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    // To open, the whole name is typed. To save, the name is typed without its extension, and the
    // dialog has to add .jpg.
    QTest::newRow("open") << false << "picture.bmp"
                          << "picture.bmp";
    QTest::newRow("save") << true << "portrait"
                          << "portrait.jpg";
  }
  // The dialog blocks the call that opens it, so the typing is queued first and runs inside the
  // dialog's event loop. If the completions do not come, the dialog is rejected, so the test fails
  // on the checks at the end instead of hanging.
  void completionListClosesWithTheDialog() {
    QFETCH(bool, save);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    const std::string picture = Picture("picture.bmp", 40, 30);
    Picture("portrait-before.jpg", 40, 30, FIF_JPEG);  // the save dialog lists JPEGs
    TFormMain* f = Start();
    if (save) QVERIFY(OpenPicture(picture));
    QFileDialog* dialog = save ? FileDialog(f, "SavePictureDialog") : FileDialog(f, "OpenPictureDialog");
    // Set inside the queued function; still null after the dialog, it would mean that the typing
    // did not happen.
    QWidget* list = nullptr;
    QTimer::singleShot(0, dialog, [&] {
      dialog->setDirectory(QString::fromStdString(folder->Path()));
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      edit->clear();  // the save dialog offers the opened file's name
      QCompleter* completion = edit->completer();
      list = completion->popup();
      // The folder is read while the user types; the last letter shows the list.
      QTest::keyClicks(edit, typed.chopped(1));
      if (!QTest::qWaitFor([&] { return completion->completionCount() > 0; })) return dialog->reject();
      QTest::keyClicks(edit, typed.right(1));
      if (!QTest::qWaitFor([&] { return list->isVisible(); })) return dialog->reject();
      QTest::keyClick(edit, Qt::Key_Return);
    });
    if (save)
      f->ActionSaveImageExecute();
    else
      f->ActionOpenImageExecute();
    QVERIFY(list);
    QVERIFY(FileExists(folder->File(result.toStdString())));
    // For opening, the file existed from the start, so the check above proves nothing there; that
    // the document took the name shows that Enter was accepted.
    if (!save) QCOMPARE(f->Document().sImageFileName, picture);
    QVERIFY(!list->isVisible());
  }

  // Three failures in a row on the same open document: content of no known format, a format known
  // by extension with nothing in it, and too little memory. The first is an error, the other two
  // are information. The checks at the end cover the strokes, the history file and the unsaved
  // state, which must outlast all three.
  void failedOpenKeepsThePreviousPicture() {
    DeleteFile(folder->File("KSLang.ini"));  // the messages' built-in texts
    TFormMain* f = Start();
    QVERIFY(OpenPicture(SamplePortraitFile()));
    // A history picture on disk, as a stroke would leave behind. An open that cleared the history
    // before it was sure of the new picture would delete it.
    const std::string history = f->Document().HistoryFolder() + "KOSMtmpBMP0.bmp";
    folder->Write("tmp/placeholder", "");  // the temp folder exists
    {
      TBitmap32 b;
      b.SetSize(2, 2);
      b.SaveToFile(history);
    }
    EditDocument(f).History().Start(1, 1);
    EditDocument(f).isSaved = false;
    const TColor32 pixel = DrawingLayer(f)->Bitmap().Pixel(10, 10);
    const QString panel = StatusPanel(f, 0)->text();

    const std::string garbage = folder->Write("broken.jpg", "this is not a picture");
    QVERIFY(!OpenPicture(garbage));
    QCOMPARE(services->Messages.back().Text,
             std::string("The file \"") + garbage +
                 "\" \r\ncannot be opened: Kosmara does not know its picture format.");
    QCOMPARE(services->Messages.back().Type, TMsgDlgType::mtError);

    // An empty file has no content to recognise, but the extension names a format. The attempt
    // therefore gets as far as the reader and fails there, with a different kind of message.
    const std::string brokenTga = folder->Write("broken.tga", "");
    QVERIFY(!OpenPicture(brokenTga));
    QCOMPARE(services->Messages.back().Type, TMsgDlgType::mtInformation);

    // 512 x 512 pixels at 4 bytes are 1048576 bytes, and 1 << 19 is 524288.
    SetImageMemoryCeiling(1 << 19);  // half of what the portrait's 32-bit copy takes
    // The result is kept and checked only after the ceiling is lifted: a failed QVERIFY leaves the
    // function at once, and the ceiling would then stay in force for the tests that follow.
    const bool opened = OpenPicture(SamplePortraitFile());
    SetImageMemoryCeiling(std::nullopt);
    QVERIFY(!opened);
    QVERIFY(services->Messages.back().Text.starts_with("Not enough memory to open the picture:\n\"" +
                                                       DataDir() + "portrait.png\"\n512 x 512"));
    QCOMPARE(services->Messages.back().Type, TMsgDlgType::mtInformation);

    QCOMPARE(f->Document().sImageFileName, SamplePortraitFile());
    QCOMPARE(f->Document().EditCount(), uint16_t(1));
    QCOMPARE(f->Document().EditMaxCount(), uint16_t(1));
    QVERIFY(!f->Document().isSaved);
    QVERIFY(FileExists(history));
    QCOMPARE(DrawingLayer(f)->Bitmap().Pixel(10, 10), pixel);
    QCOMPARE(StatusPanel(f, 0)->text(), panel);
    QVERIFY(f->isVisible());
  }

  // Files that broke FreeImage's readers: a message, and the open document as it was.
  void filesThatBrokeAReaderGiveAMessage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // The window names the kind of failure in the language's words; the loader's tests check the
    // reasons.
    const QString damaged = "The picture in this file cannot be read; the file may be damaged:";
    QTest::newRow("icon of negative width") << "width.ico" << damaged;
    // The width is 2^32 - 1, the largest that fits into 32 bits. It has a message of its own
    // because the data is shorter than the header promises.
    QTest::newRow("bitmap of width 4294967295") << "wide.pbm"
                                                << "The file is damaged or cut off:";
    QTest::newRow("progressive JPEG of 501 scans") << "scans.jpg" << damaged;
  }
  // Each broken file is made here from a valid one or written by hand, then opened over a good
  // picture. The name, width and a pixel of the good picture must be the same afterwards.
  void filesThatBrokeAReaderGiveAMessage() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    TFormMain* f = Start();
    QVERIFY(OpenPicture(SamplePortraitFile()));
    const TColor32 pixel = DrawingLayer(f)->Bitmap().Pixel(10, 10);
    const int width = DrawingLayer(f)->Bitmap().Width();

    // Writes a plain 24-bit picture of the given format to one scratch file, whose bytes are then
    // read back and damaged.
    const auto saved = [&](FREE_IMAGE_FORMAT fif, int w, int h, int flags) {
      SavePicture(TFreeImageBitmap(FreeImage_Allocate(w, h, 24)).get(), fif, folder->File("saved"), flags);
    };
    std::string bytes;
    if (name == "width.ico") {
      saved(FIF_ICO, 16, 16, 0);
      bytes = ReadWholeFile(folder->File("saved"));
      // In an icon file a 6-byte header comes before the first entry, and that entry holds the
      // offset of its image data at its byte 12, so at byte 18 of the file, low byte first. The
      // casts keep bytes above 127 from becoming negative.
      const size_t infoAt = uint8_t(bytes[18]) | uint8_t(bytes[19]) << 8;
      // The width follows the 4-byte size field of the bitmap header. F0 FF FF FF, read low byte
      // first as a signed number, is -16.
      bytes.replace(infoAt + 4, 4, std::string("\xF0\xFF\xFF\xFF", 4));
    } else if (name == "wide.pbm") {
      // At one bit per pixel a row of this width needs 536870912 bytes, and 64 follow.
      bytes = "P4\n4294967295 1\n" + std::string(64, '\x55');
    } else {
      saved(FIF_JPEG, 32, 24, JPEG_PROGRESSIVE);
      bytes = WithScans(ReadWholeFile(folder->File("saved")), 501);
    }
    const std::string path = folder->Write(name.toStdString(), bytes);
    QVERIFY(!OpenPicture(path));
    QVERIFY(QString::fromStdString(services->Messages.back().Text).contains(message));
    QCOMPARE(f->Document().sImageFileName, SamplePortraitFile());
    QCOMPARE(DrawingLayer(f)->Bitmap().Width(), width);
    QCOMPARE(DrawingLayer(f)->Bitmap().Pixel(10, 10), pixel);
    QVERIFY(f->isVisible());
  }

  // Checks the palette that comes with the program, before a picture is open. 16771818 is
  // 0x00FFEAEA, the header's own pale colour; it changes to a product's colour once one is chosen.
  // There is one spot size per category, and without stored settings the slider starts at 50.
  void bundledPaletteShowsItsProducts() {
    TFormMain* f = Start();
    QCOMPARE(CategoryList(f)->CategoryCount(), 6);
    QCOMPARE(CategoryList(f)->Category(0)->Caption(), QString("Lips"));
    QCOMPARE(CategoryList(f)->Category(0)->Color(), TColor(16771818));
    int items = 0;
    for (int i = 0; i < 6; ++i) items += CategoryList(f)->Category(i)->ItemCount();
    QVERIFY(items >= 30);
    QCOMPARE(f->Brush().SpotSizes.size(), size_t(6));
    QCOMPARE(Slider(f, "GaugeBarSpotSize")->Position(), 50);
  }

  // Apart from the file that is absent, every row leaves a palette that still reads as a valid
  // settings file and differs from the original in one respect. The key alone gives the change
  // away.
  void paletteFaultsStopTheProgram_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing"
                             << "Palette file not found! Exiting program.";
    QTest::newRow("changed value") << "value"
                                   << "Corrupted palette file! Exiting program.";
    QTest::newRow("swapped sections") << "swap"
                                      << "Corrupted palette file! Exiting program.";
    QTest::newRow("lower-case key") << "lower"
                                    << "Corrupted palette file! Exiting program.";
  }

  // The palette is written with a correct key first and changed afterwards, so the failure comes
  // from the change and not from a bad key. Start must end with one warning, and before a settings
  // file is written.
  void paletteFaultsStopTheProgram() {
    DeleteFile(folder->File("KSLang.ini"));  // the messages' built-in texts
    QFETCH(QString, change);
    QFETCH(QString, message);
    const std::string path = folder->File("KSPalette.ini");
    folder->WritePalette(
        "[Global]\nKey=0\n[P1]\nCategory=1\nColor=$00ABCDEF\n[P2]\nCategory=1\nColor=$00123456\n");
    TIniFile ini(path);
    const std::string key = ini.ReadString("Global", "Key", "");
    if (change == "missing") {
      DeleteFile(path);
    } else if (change == "value") {
      // One digit differs, $00ABCDEF against $00ABCDEE.
      ini.WriteString("P1", "Color", "$00ABCDEE");
    } else if (change == "swap") {
      // The same products under the same key, in another order: the key covers the order of the
      // sections, not just their values.
      folder->Write("KSPalette.ini",
                    "[Global]\nKey=" + key +
                        "\n[P2]\nCategory=1\nColor=$00123456\n[P1]\nCategory=1\nColor=$00ABCDEF\n");
    } else {
      ini.WriteString("Global", "Key", QString::fromStdString(key).toLower().toStdString());
      // Guards the test itself: a key made of digits alone would be the same in lower case, and
      // the palette would rightly be accepted.
      QVERIFY(QString::fromStdString(key).toLower().toStdString() != key);  // the key has letters
    }
    QVERIFY_THROWS_EXCEPTION(EFatalStop, Start({}, false));
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(QString::fromStdString(services->Messages[0].Text), message);
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtWarning);
    QVERIFY(!FileExists(folder->File("Kosmara.ini")));
  }

  // Follows products from the palette file to the buttons, the brush, the sliders and the records
  // of strokes. Categories count from 1 in the palette and from 0 in the program, so Category=3 is
  // index 2 in the list, in SpotSizes and in the settings' Intensity2.
  void paletteLayoutAndProductSelection() {
    folder->WritePalette(kSmallPalette);
    folder->Write("Kosmara.ini", "[Spot]\nSpotSize0=200\nSpotSize1=120\nSpotSize2=4\nIntensity2=70\n");
    TFormMain* f = Start();
    TCategoryButtons* list = CategoryList(f);
    // The highest category used, 3, sets the number of headers, so the second one exists although
    // it has no products.
    QCOMPARE(list->CategoryCount(), 3);
    QCOMPARE(list->Category(0)->ItemCount(), 2);
    QCOMPARE(list->Category(0)->Item(0).Caption, QString("B"));
    QCOMPARE(list->Category(0)->Item(1).Caption, QString("A"));
    QCOMPARE(list->Category(0)->Item(1).Hint, QString("Product A"));
    QCOMPARE(list->Category(1)->ItemCount(), 0);         // an empty second header
    QCOMPARE(list->Category(2)->Item(0).ImageIndex, 3);  // the skipped product kept its glyph index
    QCOMPARE(f->Brush().SpotSizes, (std::vector<int>{200, 120, 4}));
    QCOMPARE(list->Category(0)->TextColor(), TColor(0x00FFFFFF));  // first product is dark red

    // The sample portrait is 512 wide: scale 2.0, so stored sizes double on opening.
    QVERIFY(OpenPicture(SamplePortraitFile()));
    QCOMPARE(f->Document().dSpotScale, 2.0);
    // Opening a picture chooses the first product by itself, so the brush has its values without a
    // click.
    QVERIFY(list->SelectedItem() == (TCategoryButtons::TItemRef{0, 0}));
    QCOMPARE(f->Brush().Alpha, 90);
    QCOMPARE(f->Brush().Weight, 4);
    QCOMPARE(f->Brush().Gloss, 20);
    QCOMPARE(f->Brush().Color, TColor(0x000000FF));
    QCOMPARE(list->Category(0)->Color(), TColor(0x000000FF));
    QCOMPARE(Slider(f, "GaugeBarSpotSize")->Position(), 200);  // 400 stored / 2.0
    // The brush holds sizes multiplied by the scale, and the slider shows them divided by it: 200
    // / 2.0 is 100. The click handler is what brings the new value to the slider.
    EditBrush(f).SpotSizes[0] = 200;
    f->CategoryButtonsCategoriesItemsClick(list);
    QCOMPARE(Slider(f, "GaugeBarSpotSize")->Position(), 100);

    list->SelectItem(0, 1);  // A: no Alpha, Weight or Gloss
    f->CategoryButtonsCategoriesItemsClick(list);
    // The values for a product that gives none: full opacity, weight 1 and no gloss. They must
    // replace those of product B, which was chosen before.
    QCOMPARE(f->Brush().Alpha, 255);
    QCOMPARE(f->Brush().Weight, 1);
    QCOMPARE(f->Brush().Gloss, 0);
    QCOMPARE(list->Category(0)->TextColor(), TColor(0));  // white product, black text

    // A stored 4 at any scale puts the slider at its minimum 5, which is stored back.
    EditBrush(f).SpotSizes[2] = 4;
    EditDocument(f).dSpotScale = 1.0;
    list->SelectItem(2, 0);
    f->CategoryButtonsCategoriesItemsClick(list);
    QCOMPARE(Slider(f, "GaugeBarSpotSize")->Position(), 5);
    QCOMPARE(f->Brush().SpotSizes[2], 5);
    QCOMPARE(Slider(f, "GaugeBarSpotIntensity")->Position(), 70);
    QCOMPARE(f->Brush().Category, 2);

    // Two strokes with the third-category product.
    for (int stroke = 1; stroke <= 2; ++stroke) {
      // The history's count is set before the product is recorded, so the two strokes end up as
      // two records.
      EditDocument(f).History().Start(uint16_t(stroke), uint16_t(stroke));
      EditDocument(f).RecordProduct(f->SelectedProductRecord());
    }
    QCOMPARE(f->Document().HistoryRecord.size(), size_t(2));
    for (const THistoryRecord& r : f->Document().HistoryRecord) {
      QCOMPARE(r.Category, uint16_t(2));
      // The record's Caption is the section's name, Third, not the Caption=T shown on the button.
      // The colour stays the text from the palette file.
      QCOMPARE(r.Caption, std::string("Third"));
      QCOMPARE(r.Name, std::string("Third product"));
      QCOMPARE(r.Color, std::string("$00202020"));
      QCOMPARE(r.Link, std::string("https://example.com/t"));
    }
  }

  // A header takes the chosen product's colour, and its caption the colour readable on it: white on
  // dark, black on light, also after a picture is opened again.
  void categoryHeaderTextIsReadableOnItsColour() {
    folder->WritePalette(
        "[Global]\nKey=0\n[Ink]\nCategory=1\nColor=$00000000\nCaption=I\n"
        "[Snow]\nCategory=1\nColor=$00FFFFFF\nCaption=S\n[Other]\nCategory=2\nColor=$00101010\n");
    TFormMain* f = Start();
    TButtonCategory* first = CategoryList(f)->Category(0);
    // The second opening finds the header already in the product's colour, and must not put the
    // pale header's black text on it.
    for (int opening = 0; opening < 2; ++opening) {
      QVERIFY(OpenPicture(SamplePortraitFile()));  // the first product, Ink, stays chosen
      QCOMPARE(first->Color(), TColor(0));
      QCOMPARE(first->TextColor(), TColor(0x00FFFFFF));
      QCOMPARE(CategoryList(f)->Category(1)->TextColor(), TColor(0));  // its pale header
    }
    // Snow is white, so the text has to change from white to black along with the header.
    ChooseProduct(0, 1);
    QCOMPARE(first->Color(), TColor(0x00FFFFFF));
    QCOMPARE(first->TextColor(), TColor(0));
  }

  // The sizes in the settings are multiplied by the scale of the picture just opened, starting
  // from the sizes as set and not from the last result. Otherwise rounding would add up: 13 * 0.5
  // rounds to 6, which stands for 12, and the next portrait would get 24 instead of 26.
  void everyOpeningScalesTheSpotSizesAsSet() {
    folder->WritePalette(kSmallPalette);
    folder->Write("Kosmara.ini", "[Spot]\nSpotSize0=40\nSpotSize1=12\nSpotSize2=13\n");
    TFormMain* f = Start();
    const std::string portrait = SamplePortraitFile();           // kept small: scale 2
    const std::string large = Picture("large.bmp", 2048, 1024);  // reduced: scale 0.5
    const std::vector<std::pair<std::string, std::vector<int>>> openings{
        {portrait, {80, 24, 26}},
        {portrait, {80, 24, 26}},
        {large, {20, 6, 6}},  // 6.5 rounds to even
        {portrait, {80, 24, 26}},
        {portrait, {80, 24, 26}}};
    for (const auto& [picture, sizes] : openings) {
      QVERIFY(OpenPicture(picture));
      QCOMPARE(f->Brush().SpotSizes, sizes);
      // The slider shows the size as set whatever the scale: 80 / 2 and 20 / 0.5 are both 40.
      QCOMPARE(Slider(f, "GaugeBarSpotSize")->Position(), 40);
    }
    ChooseProduct(2, 0);
    QCOMPARE(Slider(f, "GaugeBarSpotSize")->Position(), 13);  // the size as set, after five openings
  }

  // Goes through the three outcomes for a product's picture: shown, replaced by a placeholder 200
  // pixels high, and refused with a message that leaves the last picture in place.
  void productPictureOrPlaceholder() {
    TBitmap32 swatch;
    swatch.SetSize(60, 40);
    swatch.Clear(Color32(200, 30, 60));
    swatch.SaveToFile(folder->File("swatch.bmp"));
    // FilePath and FileName are joined as they stand, with no separator put between them. The
    // folder's path works because it ends in one, and the third product can give its whole path in
    // FilePath alone.
    folder->WritePalette("[Global]\nKey=0\n[Pic]\nCategory=1\nFilePath=" + folder->Path() +
                         "\nFileName=swatch.bmp\n[NoPic]\nCategory=1\nFilePath=C:\\Pics\nFileName=a.bmp\n"
                         "[Broken]\nCategory=1\nFilePath=" +
                         folder->Write("broken.bmp", "not a bitmap") + "\n");
    TFormMain* f = Start();
    ChooseProduct(0, 1);  // no picture shown yet: the placeholder has nothing to draw on
    QVERIFY(Label(f, "ImageProduct")->pixmap().isNull());
    QCOMPARE(Label(f, "ImageProduct")->height(), 200);
    ChooseProduct(0, 0);
    QCOMPARE(Label(f, "ImageProduct")->pixmap().size(), QSize(60, 40));
    QCOMPARE(Label(f, "ImageProduct")->height(), 40);
    ChooseProduct(0, 1);  // C:\Picsa.bmp does not exist
    QCOMPARE(Label(f, "ImageProduct")->height(), 200);
    QVERIFY(!Label(f, "ImageProduct")->pixmap().isNull());
    QVERIFY(services->Messages.empty());
    CategoryList(f)->SelectItem(0, 2);  // a file that is no bitmap: said, and the picture stays
    // A pixmap's cache key changes when the pixmap is replaced or drawn on, so the same key
    // afterwards shows that the label was not touched. It is read before the click handler tries
    // the broken file.
    const qint64 shown = Label(f, "ImageProduct")->pixmap().cacheKey();
    f->CategoryButtonsCategoriesItemsClick(CategoryList(f));
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtError);
    QCOMPARE(Label(f, "ImageProduct")->pixmap().cacheKey(), shown);
  }

  // The product picture lies 15 pixels below the list, also when the list takes the panel's whole
  // height (the panel then cuts the picture off) and after the window changes size.
  void productPictureLiesBelowTheList_data() {
    QTest::addColumn<int>("products");
    QTest::newRow("short list") << 3;
    // So many products need far more height than the panel has, so the list takes all of it.
    QTest::newRow("list as high as the panel") << 3000;
  }
  void productPictureLiesBelowTheList() {
    QFETCH(int, products);
    TBitmap32 swatch;
    swatch.SetSize(60, 40);
    swatch.Clear(Color32(200, 30, 60));
    swatch.SaveToFile(folder->File("swatch.bmp"));
    std::string palette = "[Global]\nKey=0\n";
    // Adding to 100000 keeps the colours at six digits, up to 102999, so every product has a valid
    // one.
    for (int i = 0; i < products; ++i)
      palette += "[P" + std::to_string(i) + "]\nCategory=1\nColor=$00" + std::to_string(100000 + i) +
                 "\nFilePath=" + folder->Path() + "\nFileName=swatch.bmp\n";
    folder->WritePalette(palette);
    TFormMain* f = Start();
    QVERIFY(OpenPicture(SamplePortraitFile()));  // shows the first product's picture
    // The second height makes the window smaller while the picture is shown, so the position must
    // be worked out again on a resize and not just when the product is chosen.
    for (const int height : {f->height(), f->height() - 150}) {
      f->resize(f->width(), height);
      QCoreApplication::processEvents();
      const QRect list = CategoryList(f)->geometry(), picture = Label(f, "ImageProduct")->geometry();
      QCOMPARE(picture.height(), 40);
      // QRect's bottom is the last row inside the rectangle, so the first row below the list is
      // one further, and the gap of 15 counts from there.
      QCOMPARE(picture.top(), list.bottom() + 1 + 15);
      QCOMPARE(picture.width(), list.width());
    }
  }

  // The window, frame included, fits the screen's area at any scale factor (also when the stored
  // size is the whole screen), and the product picture never lies over the product buttons.
  void windowFitsTheScreenAndThePictureLeavesTheButtons() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    folder->Write("Kosmara.ini", "[FormMain]\nWidth=" + std::to_string(area.width()) +
                                     "\nHeight=" + std::to_string(area.height()) + "\nTop=0\nLeft=0\n");
    TFormMain* f = Start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QVERIFY2(area.contains(f->frameGeometry()), qPrintable(QString("%1,%2 %3x%4")
                                                               .arg(f->frameGeometry().x())
                                                               .arg(f->frameGeometry().y())
                                                               .arg(f->frameGeometry().width())
                                                               .arg(f->frameGeometry().height())));
    QVERIFY(f->OpenImage(SamplePortraitFile()));
    // The list is built before the loop starts, so f->size() is the size at start-up: the window
    // shrinks twice and then returns to it.
    for (const QSize size : {QSize(500, 400), QSize(360, 260), f->size()}) {
      f->resize(size);
      QCoreApplication::processEvents();
      const QRect buttons = CategoryList(f)->geometry(), picture = Label(f, "ImageProduct")->geometry();
      // An empty rectangle intersects nothing, so a picture squeezed to no size would pass the
      // next check without meaning.
      QVERIFY(!picture.isEmpty());
      QVERIFY(!buttons.intersects(picture));
    }
  }

  // 3 is below the slider's minimum. No picture is open here, so no scale takes part.
  void spotSliderAtStartUpIsAtLeastFive() {
    folder->Write("Kosmara.ini", "[Spot]\nSpotSize0=3\n");
    TFormMain* f = Start();
    QCOMPARE(Slider(f, "GaugeBarSpotSize")->Position(), 5);
  }

  // A product without a category and one with a negative category are both left out. Opening a
  // picture, which otherwise chooses the first product, must then manage with nothing to choose.
  void paletteWithoutCategoriesShowsNone() {
    folder->WritePalette("[Global]\nKey=0\n[X]\nColor=$00FFFFFF\n[Y]\nCategory=-3\n");
    TFormMain* f = Start();
    QCOMPARE(CategoryList(f)->CategoryCount(), 0);
    QVERIFY(OpenPicture(SamplePortraitFile()));
    QVERIFY(!CategoryList(f)->SelectedItem().Valid());
  }

  // The view's buffer is read directly. repaint draws at once instead of waiting for the event
  // loop, so the buffer is filled when it is looked at. The first row is grey and the second
  // white.
  void emptyViewShowsTheStripes() {
    TFormMain* f = Start();
    View(f)->Changed();
    View(f)->viewport()->repaint();
    const TBitmap32& shown = View(f)->Buffer();
    QVERIFY(shown.Height() > 2);
    QCOMPARE(shown.Pixel(0, 0), 0xFFB0B0B0u);
    QCOMPARE(shown.Pixel(shown.Width() - 1, 1), 0xFFFFFFFFu);
  }

  // The same kind of press is made without and with a picture. Without one the outline must
  // neither move nor appear; with one it follows both plain movement and a press with Ctrl held.
  void canvasIgnoresThePointerUntilAPictureIsOpen() {
    TFormMain* f = Start();
    QWidget* canvas = View(f)->viewport();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
    QVERIFY(Outline(f)->Center() != (TPoint{100, 80}));
    QVERIFY(!Outline(f)->Visible());

    QVERIFY(OpenPicture(SamplePortraitFile()));
    QTest::mouseMove(canvas, QPoint(120, 90));
    QCOMPARE(Outline(f)->Center(), (TPoint{120, 90}));
    QTest::mousePress(canvas, Qt::LeftButton, Qt::ControlModifier, QPoint(130, 95));
    QCOMPARE(Outline(f)->Center(), (TPoint{130, 95}));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ControlModifier, QPoint(130, 95));
  }

  void outlineRadiusFollowsSpotSizeAndZoom() {
    TFormMain* f = Start();
    QVERIFY(OpenPicture(Picture("wide.bmp", 1024, 768)));  // scale 1.0
    Slider(f, "GaugeBarSpotSize")->SetPosition(75);
    // Half of 75 is 37.5, cut to 37.
    QCOMPARE(Outline(f)->Radius(), 37);
    Slider(f, "GaugeBarZoom")->SetPosition(30);
    // Zoom 30 is a factor of 1.995. 37 * 1.995 is 73.8, cut to 73; the uncut 37.5 would have given
    // 74, so the half is cut before the zoom is applied.
    QCOMPARE(Outline(f)->Radius(), 73);
    // A picture smaller than the working size (scale 2.0) shows the outline at half the size.
    QVERIFY(OpenPicture(SamplePortraitFile()));
    Slider(f, "GaugeBarZoom")->SetPosition(0);  // it opens fitted to the view
    Slider(f, "GaugeBarSpotSize")->SetPosition(80);
    // 80 / 2 gives 40, and the scale 2.0 halves it to 20. The stored size goes the other way, 80 *
    // 2.0, which is 160.
    QCOMPARE(Outline(f)->Radius(), 20);
    QCOMPARE(f->Brush().SpotSizes[f->Brush().Category], 160);
  }

  // Each slider shows its value beside its caption, whichever way it was set: the zoom in percent
  // of the picture's size, the spot size, the intensity in percent.
  void slidersShowTheirValues() {
    TFormMain* f = Start();
    QVERIFY(!Label(f, "LabelZoomValue")->isEnabled());
    QVERIFY(OpenPicture(Picture("wide.bmp", 1024, 768)));
    // The zoom factor is 10 to the power of position / 100: position 10 gives 1.259 and so 126%,
    // and -80 gives 0.158 and so 16%.
    const std::pair<int, QString> zooms[] = {
        {0, "100%"}, {10, "126%"}, {30, "200%"}, {-80, "16%"}, {80, "631%"}};
    for (const auto& [position, text] : zooms) {
      Slider(f, "GaugeBarZoom")->SetPosition(position);
      QCOMPARE(Label(f, "LabelZoomValue")->text(), text);
    }
    Slider(f, "GaugeBarSpotSize")->SetPosition(75);
    QCOMPARE(Label(f, "LabelSpotSizeValue")->text(), QString("75"));
    // The quiet setter is used when the program itself moves the slider, so the label must not
    // depend on the handler for the user's changes.
    Slider(f, "GaugeBarSpotSize")->SetPositionQuietly(120);  // as a product's stored size is shown
    QCOMPARE(Label(f, "LabelSpotSizeValue")->text(), QString("120"));
    Slider(f, "GaugeBarSpotIntensity")->SetPosition(0);
    QCOMPARE(Label(f, "LabelSpotIntesityValue")->text(), QString("0%"));
    QTest::keyClick(Slider(f, "GaugeBarSpotIntensity"), Qt::Key_End);
    QCOMPARE(Label(f, "LabelSpotIntesityValue")->text(), QString("100%"));
    // The language's texts applied again leave the values as they are.
    f->ApplyInterfaceLanguage();
    // Applied twice, because a label that took its value for a caption to translate could go wrong
    // on the second pass as well as the first.
    f->ApplyInterfaceLanguage();
    QCOMPARE(Label(f, "LabelZoomValue")->text(), QString("631%"));
    QCOMPARE(Label(f, "LabelSpotSizeValue")->text(), QString("120"));
    QVERIFY(QTest::qWaitForWindowExposed(f));
    // The labels are measured against the longest text expected in each, not the one shown now, so
    // a later value is not cut off.
    const std::pair<QLabel*, QString> widest[] = {{Label(f, "LabelZoomValue"), "631%"},
                                                  {Label(f, "LabelSpotSizeValue"), "300"},
                                                  {Label(f, "LabelSpotIntesityValue"), "100%"}};
    const QLabel* captions[] = {Label(f, "LabelZoom"), Label(f, "LabelSpotSize"),
                                Label(f, "LabelSpotIntesity")};
    for (size_t i = 0; i < std::size(widest); ++i) {
      QLabel* value = widest[i].first;
      QVERIFY(value->isVisible() && value->isEnabled());
      QVERIFY(value->width() >= value->fontMetrics().horizontalAdvance(widest[i].second));
      QVERIFY(!value->geometry().intersects(captions[i]->geometry()));  // beside the caption
      // The visible region equals the whole rectangle only if nothing covers the label and its
      // parent does not clip it.
      QCOMPARE(value->visibleRegion(), QRegion(value->rect()));
    }
  }

  // A wheel step of 120, one notch, moves the zoom by 5, from 75 to 80. The flag set by the wheel
  // is cleared when the slider really moves; at the end of its range it does not, so the flag
  // waits for the next slider change.
  void wheelZoomsAndKeepsTheOutline() {
    TFormMain* f = Start();
    QVERIFY(OpenPicture(SamplePortraitFile()));
    Slider(f, "GaugeBarZoom")->SetPosition(75);
    f->FormMouseWheel(120);
    QCOMPARE(Slider(f, "GaugeBarZoom")->Position(), 80);
    QVERIFY(!WheelTurned(f));
    f->FormMouseWheel(120);  // already at the end: the flag stays
    QVERIFY(WheelTurned(f));
    Outline(f)->SetCenter(TPoint{3, 4});
    // A change of one step is enough to use up the waiting flag, and the outline must keep its
    // centre of 3, 4 through it.
    Slider(f, "GaugeBarSpotSize")->SetPosition(Slider(f, "GaugeBarSpotSize")->Position() + 1);
    QCOMPARE(Outline(f)->Center(), (TPoint{3, 4}));
    QVERIFY(!WheelTurned(f));
    Slider(f, "GaugeBarZoom")->SetPosition(30);
    // 10 to the power of 0.3, rounded to float as the view stores it.
    QCOMPARE(View(f)->Scale(), float(1.9952623149688795));
  }
};

// Supplies main with an application object for the windows. The moc file included after it holds
// the meta-object code, which is needed here because the Q_OBJECT class is declared in a source
// file and not in a header.
QTEST_MAIN(TestFormMain)
#include "tst_FormMain.moc"
