// Moving around the picture on the offscreen platform: hand scrolling with the middle button and
// with space held, after which the outline and the spots land where the pointer is; the zoom keys
// through the zoom slider; File > Open recent; Extras > Products used.
#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QtTest>
#include <cmath>
#include <functional>
#include <vector>

#include "app/FormMain.h"
#include "paint/ui/BrushLayer.h"
#include "platform/core/IniFile.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"
#include "support/BitmapCompare.h"
#include "support/PictureFiles.h"
#include "support/PointerEvents.h"
#include "support/SpotReference.h"
#include "support/ui/WindowFixture.h"

namespace {

const std::string kPalette =
    "[Global]\nKey=0\n"
    "[Rose]\nCategory=1\nColor=$004060D0\nCaption=R\nName=Rose\nAlpha=200\nWeight=2\n";

void SendKey(QWidget* w, QEvent::Type type, int key, bool autoRepeat = false) {
  QKeyEvent e(type, key, Qt::NoModifier, key == Qt::Key_Space ? " " : QString(), autoRepeat);
  QApplication::sendEvent(w, &e);
}

// Wheel notches (positive: away from the user) over view point p of view.
void Wheel(TImgView32* view, QPoint p, int notches) {
  QWheelEvent e(p, view->viewport()->mapToGlobal(p), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &e);
}

// The picture point under view point p, in picture pixels with their fractions, as the view maps it.
QPointF PicturePoint(const TImgView32* view, QPoint p) {
  const TRect picture = view->GetBitmapRect();
  const double inverse = 1.0f / view->Scale();
  return QPointF((p.x() - picture.Left) * inverse, (p.y() - picture.Top) * inverse);
}

// Where picture point b lies in the view now.
QPointF ViewPoint(const TImgView32* view, QPointF b) {
  const TRect picture = view->GetBitmapRect();
  const double inverse = 1.0f / view->Scale();
  return QPointF(picture.Left + b.x() / inverse, picture.Top + b.y() / inverse);
}

QPoint Scroll(const TImgView32* view) {
  return QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
}

}  // namespace

class TestNavigation : public QObject, TWindowFixture {
  Q_OBJECT

  TFormMain* f = nullptr;
  std::vector<std::string> pictures;

  void Show() {
    f = Start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
  }

  // The sample portrait (1024 x 768) at zoom 30, scrolled to (300, 200); the rose product at spot
  // size 60, intensity 70.
  void Open() {
    Show();
    QVERIFY(OpenPicture(pictures[0]));
    ChooseProduct(0, 0);
    Slider(f, "GaugeBarZoom")->SetPosition(30);
    View(f)->horizontalScrollBar()->setValue(300);
    View(f)->verticalScrollBar()->setValue(200);
    QCoreApplication::processEvents();
  }

  QWidget* Canvas() const { return View(f)->viewport(); }

  // The rose's spot under view point p as the view stands now.
  TBitmap32 SpotAt(QPoint p) {
    TBitmap32 expected = DrawingLayer(f)->Bitmap();
    TGlossMatrix marks(expected.Width(), expected.Height());
    TSpotParams s;
    s.Center = View(f)->ControlToBitmap(TPoint{p.x(), p.y()});
    s.Radius = 30;  // outline Trunc(30 * 1.99526) = 59 view pixels, Round(59 / 1.99526) = 30
    s.Color = Color32(0xD0, 0x60, 0x40);
    s.SpotAlpha = 200;
    s.Weight = 2;
    s.Intensity = 0.7;
    ReferencePaintSpot(s, expected, f->Document().Bmp32ORIG, marks);
    return expected;
  }

  // A drag of the hand moves the picture with the pointer, paints nothing and makes no step; the
  // outline stays under the pointer, and a click then paints at the bitmap point under it: at
  // zoom 30 view pixel p shows bitmap pixel Trunc((p + scroll) * 0.501187265).
  void CheckHandScroll(Qt::MouseButton button) {
    const TBitmap32 before = DrawingLayer(f)->Bitmap();
    TPointer(Canvas()).Stroke(button, {QPoint(400, 300), QPoint(365, 280), QPoint(330, 260)});
    QCOMPARE(Scroll(View(f)), QPoint(370, 240));
    QCOMPARE(Outline(f)->Center(), (TPoint{330, 260}));
    VERIFY_SAME_BITMAP(before, DrawingLayer(f)->Bitmap());
    QCOMPARE(f->Document().EditMaxCount(), uint16_t(0));
  }

 private slots:
  void init() {
    pictures = {SetUpPortrait(kPalette)};
    // Nine more pictures for the recent list.
    for (int i = 1; i <= 9; ++i) {
      TBitmap32 small;
      small.SetSize(40 + i, 30);
      small.Clear(0xFF000000u | uint32_t(i * 20));
      pictures.push_back(folder->File("small" + std::to_string(i) + ".bmp"));
      small.SaveToFile(pictures.back());
    }
  }
  void cleanup() {
    const bool quiet = services->Messages.empty();
    TearDown();
    f = nullptr;
    QVERIFY2(quiet, "an unexpected message was shown");
  }

  void middleDragMovesThePictureAndPaintingFollows() {
    Open();
    CheckHandScroll(Qt::MiddleButton);
    const TBitmap32 expected = SpotAt(QPoint(250, 180));
    QCOMPARE(View(f)->ControlToBitmap(TPoint{250, 180}), (TPoint{310, 210}));
    TPointer pointer(Canvas());
    pointer.Press(Qt::LeftButton, QPoint(250, 180));
    pointer.Release(Qt::LeftButton, QPoint(250, 180));
    VERIFY_SAME_BITMAP(expected, DrawingLayer(f)->Bitmap());
    QCOMPARE(f->Document().EditMaxCount(), uint16_t(1));
  }

  void leftDragWithSpaceHeldMovesThePicture() {
    Open();
    SendKey(View(f), QEvent::KeyPress, Qt::Key_Space);  // the view leaves the key to the window
    QVERIFY(View(f)->HandScrollKey());
    QCOMPARE(Canvas()->cursor().shape(), Qt::OpenHandCursor);
    SendKey(View(f), QEvent::KeyRelease, Qt::Key_Space, true);  // auto-repeat: still held
    SendKey(View(f), QEvent::KeyPress, Qt::Key_Space, true);
    CheckHandScroll(Qt::LeftButton);
    SendKey(View(f), QEvent::KeyRelease, Qt::Key_Space);
    QVERIFY(!View(f)->HandScrollKey());
    QCOMPARE(Canvas()->cursor().shape(), Qt::CrossCursor);
    // The left button paints again.
    const TBitmap32 expected = SpotAt(QPoint(250, 180));
    TPointer pointer(Canvas());
    pointer.Press(Qt::LeftButton, QPoint(250, 180));
    pointer.Release(Qt::LeftButton, QPoint(250, 180));
    VERIFY_SAME_BITMAP(expected, DrawingLayer(f)->Bitmap());
  }

  // A button pressed while the hand moves the picture paints nothing, not even once the hand is
  // let go, and its release makes no step.
  void buttonPressedDuringTheHandPaintsNothing() {
    Open();
    const TBitmap32 before = DrawingLayer(f)->Bitmap();
    TPointer pointer(Canvas());
    pointer.Press(Qt::MiddleButton, QPoint(400, 300));
    pointer.Press(Qt::LeftButton, QPoint(400, 300));
    pointer.Move(QPoint(390, 290));
    pointer.Release(Qt::MiddleButton, QPoint(390, 290));
    pointer.Move(QPoint(380, 280));
    pointer.Release(Qt::LeftButton, QPoint(380, 280));
    VERIFY_SAME_BITMAP(before, DrawingLayer(f)->Bitmap());
    QCOMPARE(f->Document().EditMaxCount(), uint16_t(0));
    QCOMPARE(Scroll(View(f)), QPoint(310, 210));
  }

  void zoomKeysGoThroughTheZoomSlider_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("ctrl+plus") << 0 << int(Qt::Key_Plus) << 10;
    QTest::newRow("ctrl+equal") << 0 << int(Qt::Key_Equal) << 10;
    QTest::newRow("ctrl+plus near the top") << 75 << int(Qt::Key_Plus) << 80;
    QTest::newRow("ctrl+minus") << -30 << int(Qt::Key_Minus) << -40;
    QTest::newRow("ctrl+minus at the bottom") << -80 << int(Qt::Key_Minus) << -80;
    QTest::newRow("ctrl+1") << 37 << int(Qt::Key_1) << 0;
  }

  void zoomKeysGoThroughTheZoomSlider() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    Open();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    Slider(f, "GaugeBarZoom")->SetPosition(start);
    Outline(f)->SetCenter(TPoint{123, 45});
    QTest::keyClick(View(f), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(Slider(f, "GaugeBarZoom")->Position(), expected);
    QCOMPARE(View(f)->Scale(), static_cast<float>(std::pow(10.0L, expected / 100.0)));
    QCOMPARE(Outline(f)->Radius(), int(std::trunc(30 * static_cast<long double>(View(f)->Scale()))));
    QCOMPARE(Outline(f)->Center(), (TPoint{123, 45}));  // the keys leave the outline where it is
  }

  // Each wheel notch keeps the picture point under the pointer under it, to a pixel, whichever
  // way it turns; the zoom keys keep the one in the middle of the view.
  void wheelZoomsAboutThePointerAndKeysAboutTheMiddle() {
    Show();
    QVERIFY(OpenPicture(pictures[0]));
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    TImgView32* view = View(f);
    const auto keepsInPlace = [&](QPoint p, const std::function<void()>& zoom) {
      const int zoomBefore = Slider(f, "GaugeBarZoom")->Position();
      const QPointF b = PicturePoint(view, p);
      zoom();
      QVERIFY(Slider(f, "GaugeBarZoom")->Position() != zoomBefore);
      QVERIFY(view->horizontalScrollBar()->maximum() > 0 && view->verticalScrollBar()->maximum() > 0);
      const QPointF moved = ViewPoint(view, b) - p;
      QVERIFY2(std::abs(moved.x()) <= 1 && std::abs(moved.y()) <= 1,
               qPrintable(QString("moved by %1, %2 at zoom %3")
                              .arg(moved.x())
                              .arg(moved.y())
                              .arg(Slider(f, "GaugeBarZoom")->Position())));
    };
    const QPoint lips(355, 388);
    for (const int notches : {1, 1, 1, -1, -1, -1}) keepsInPlace(lips, [&] { Wheel(view, lips, notches); });
    const QPoint corner(40, 30);
    for (const int notches : {1, 1, -1}) keepsInPlace(corner, [&] { Wheel(view, corner, notches); });
    const QPoint middle(view->viewport()->width() / 2, view->viewport()->height() / 2);
    keepsInPlace(middle, [&] { QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier); });
    keepsInPlace(middle, [&] { QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier); });
  }

  // Ctrl+0: the largest zoom at which the whole picture shows without scroll bars.
  void ctrl0FitsTheWholePicture_data() {
    QTest::addColumn<int>("picture");
    QTest::newRow("larger than the view") << 0;
    QTest::newRow("smaller than the view") << 1;
  }

  void ctrl0FitsTheWholePicture() {
    QFETCH(int, picture);
    Show();
    QVERIFY(OpenPicture(pictures[size_t(picture)]));
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    Key(Qt::Key_0, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const int fit = Slider(f, "GaugeBarZoom")->Position();
    QCOMPARE(View(f)->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(View(f)->verticalScrollBar()->maximum(), 0);
    QVERIFY(View(f)->PictureFitsAt(static_cast<float>(std::pow(10.0L, fit / 100.0))));
    if (fit < 80) QVERIFY(!View(f)->PictureFitsAt(static_cast<float>(std::pow(10.0L, (fit + 1) / 100.0))));
    QCOMPARE(fit < 0, picture == 0);
  }

  // A picture smaller than the view opens as large as it fits, up to the largest zoom; a larger
  // one opens at 1:1, at its top left corner.
  void aSmallPictureOpensFitted_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("zoom");  // -1: the largest zoom that fits, but not the largest there is
    QTest::newRow("16 x 16") << QSize(16, 16) << 80;
    QTest::newRow("300 x 200") << QSize(300, 200) << -1;
    QTest::newRow("the portrait, larger than the view") << QSize(1024, 768) << 0;
  }
  void aSmallPictureOpensFitted() {
    QFETCH(QSize, size);
    QFETCH(int, zoom);
    Show();
    Slider(f, "GaugeBarZoom")->SetPosition(-30);  // from another picture before
    TBitmap32 picture;
    picture.SetSize(size.width(), size.height());
    picture.Clear(0xFF8090A0u);
    const std::string file = folder->File("opened.bmp");
    picture.SaveToFile(file);
    f->OpenChosenPicture(size.width() == 1024 ? pictures[0] : file);
    QCoreApplication::processEvents();
    const int opened = Slider(f, "GaugeBarZoom")->Position();
    QCOMPARE(View(f)->Scale(), static_cast<float>(std::pow(10.0L, opened / 100.0)));
    if (zoom >= 0) {
      QCOMPARE(opened, zoom);
    } else {
      QVERIFY(opened > 0 && opened < 80);
      QVERIFY(!f->PictureFitsAtZoom(opened + 1));
    }
    QVERIFY(f->PictureFitsAtZoom(opened) == (zoom != 0));
    QCOMPARE(Scroll(View(f)), QPoint(0, 0));
  }

  void zoomCommandsNeedAPicture() {
    Show();
    QVERIFY(!Action(f, "ActionZoomIn")->isEnabled() && !Action(f, "ActionZoomFit")->isEnabled());
    const int zoom = Slider(f, "GaugeBarZoom")->Position();
    f->ZoomToFit();
    f->StepZoom(-1);
    QCOMPARE(Slider(f, "GaugeBarZoom")->Position(), zoom);
    QVERIFY(OpenPicture(pictures[0]));
    QVERIFY(Action(f, "ActionZoomIn")->isEnabled() && Action(f, "ActionZoomOut")->isEnabled() &&
            Action(f, "ActionZoomFit")->isEnabled() && Action(f, "ActionZoomOriginal")->isEnabled());
  }

  void openRecentListsTheLastEightPicturesMostRecentFirst() {
    Show();
    QVERIFY(!Menu(f, "MenuOpenRecent")->isEnabled());
    for (size_t i = 1; i <= 9; ++i) f->OpenChosenPicture(pictures[i]);
    f->OpenChosenPicture(pictures[5]);  // opened again: to the top, not twice
    const std::vector<std::string> expected{pictures[5], pictures[9], pictures[8], pictures[7],
                                            pictures[6], pictures[4], pictures[3], pictures[2]};
    QCOMPARE(f->RecentPictures(), expected);
    QVERIFY(Menu(f, "MenuOpenRecent")->isEnabled());
    const QList<QAction*> entries = Menu(f, "MenuOpenRecent")->actions();
    QCOMPARE(entries.size(), 8);
    QCOMPARE(entries[0]->text(), "&1 " + QString::fromStdString(pictures[5]));
    QCOMPARE(entries[7]->text(), "&8 " + QString::fromStdString(pictures[2]));
    const TIniFile ini(folder->File("Kosmara.ini"));
    QCOMPARE(ini.ReadString("RecentFiles", "File1", ""), pictures[5]);
    QCOMPARE(ini.ReadString("RecentFiles", "File8", ""), pictures[2]);
    QCOMPARE(ini.ReadString("RecentFiles", "File9", ""), std::string());

    // The next start shows the same list; a picture that does not open is not listed.
    f->close();
    Show();
    QCOMPARE(Menu(f, "MenuOpenRecent")->actions().size(), 8);
    const std::string broken = folder->Write("broken.png", "not a picture");
    f->OpenChosenPicture(broken);
    QCOMPARE(services->Messages.size(), size_t(1));
    services->Messages.clear();
    QCOMPARE(f->RecentPictures(), expected);
  }

  void choosingARecentPictureOpensItAfterTheCloseQuestion() {
    Open();
    f->OpenChosenPicture(pictures[1]);
    f->OpenChosenPicture(pictures[0]);
    QCOMPARE(f->RecentPictures()[1], pictures[1]);
    QTRY_VERIFY(View(f)->isEnabled());  // the pause after opening
    TPointer pointer(Canvas());
    pointer.Press(Qt::LeftButton, QPoint(300, 200));
    pointer.Release(Qt::LeftButton, QPoint(300, 200));

    // Cancel keeps the work.
    services->Answers = {TModalResult::mrCancel};
    Menu(f, "MenuOpenRecent")->actions()[1]->trigger();
    QTRY_COMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtConfirmation);
    QCOMPARE(f->Document().sImageFileName, pictures[0]);
    QCOMPARE(f->Document().EditMaxCount(), uint16_t(1));

    services->Answers = {TModalResult::mrNo};
    Menu(f, "MenuOpenRecent")->actions()[1]->trigger();
    QTRY_COMPARE(f->Document().sImageFileName, pictures[1]);
    QCOMPARE(services->Messages.size(), size_t(2));
    services->Messages.clear();
    QCOMPARE(f->RecentPictures()[0], pictures[1]);
    QCOMPARE(f->Document().EditMaxCount(), uint16_t(0));
  }

  // A picture not found now (an unplugged drive) is marked in the menu and stays on the list
  // until the artist takes it off.
  void missingRecentPictureLeavesTheListOnlyWhenTheArtistSaysSo() {
    const std::string gone = folder->Write("gone.bmp", "");
    TIniFile(folder->File("Kosmara.ini")).WriteString("RecentFiles", "File1", '"' + gone + '"');
    TIniFile(folder->File("Kosmara.ini")).WriteString("RecentFiles", "File2", '"' + pictures[1] + '"');
    std::remove(gone.c_str());
    Open();
    const std::string open = f->Document().sImageFileName;
    QCOMPARE(f->RecentPictures(), (std::vector<std::string>{gone, pictures[1]}));
    QCOMPARE(Menu(f, "MenuOpenRecent")->actions()[0]->text(),
             "&1 " + QString::fromStdString(gone) + " (not found)");
    QCOMPARE(Menu(f, "MenuOpenRecent")->actions()[1]->text(), "&2 " + QString::fromStdString(pictures[1]));
    for (const TModalResult answer : {TModalResult::mrNo, TModalResult::mrYes}) {
      services->Answers = {answer};
      f->OpenRecentPicture(gone);
      QCOMPARE(services->Messages.size(), size_t(1));
      QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtConfirmation);
      QVERIFY(services->Messages[0].Text.find('"' + gone + '"') != std::string::npos);
      services->Messages.clear();
      QCOMPARE(f->Document().sImageFileName, open);  // nothing else changes
      if (answer == TModalResult::mrNo) {
        QCOMPARE(f->RecentPictures(), (std::vector<std::string>{gone, pictures[1]}));
        // Back again, it is listed as any other.
        folder->Write("gone.bmp", "");
        emit Menu(f, "MenuOpenRecent")->aboutToShow();
        QCOMPARE(Menu(f, "MenuOpenRecent")->actions()[0]->text(), "&1 " + QString::fromStdString(gone));
        std::remove(gone.c_str());
      }
    }
    QCOMPARE(f->RecentPictures(), std::vector<std::string>{pictures[1]});
    QCOMPARE(Menu(f, "MenuOpenRecent")->actions().size(), 1);
  }

  void productsUsedIsShownAndEnabledOnceAStrokeWasPainted() {
    Show();
    QVERIFY(Action(f, "ActionShowUsedProducts")->isVisible() &&
            !Action(f, "ActionShowUsedProducts")->isEnabled());
    QVERIFY(Menu(f, "ools1")->actions().contains(Action(f, "ActionShowUsedProducts")));
    Open();
    QVERIFY(Action(f, "ActionShowUsedProducts")->isVisible() &&
            !Action(f, "ActionShowUsedProducts")->isEnabled());
    TPointer pointer(Canvas());
    pointer.Press(Qt::LeftButton, QPoint(300, 200));
    pointer.Release(Qt::LeftButton, QPoint(300, 200));
    QVERIFY(Action(f, "ActionShowUsedProducts")->isEnabled());
    Action(f, "ActionShowUsedProducts")->trigger();
    QCOMPARE(services->Opened.size(), size_t(1));
  }
};

QTEST_MAIN(TestNavigation)
#include "tst_Navigation.moc"
