// Before and after on the offscreen platform: the photograph's view beside the work (Y) follows
// the work view's scale and scroll and paints nothing; a stroke in the work paints as in the
// single view; the divider (Shift+Y) shows the photograph left of it and the work right of it and
// is dragged; the held backslash and the comparison opacity still apply; a new picture keeps the
// mode.
#include <QAction>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include "app/FormMain.h"
#include "document/ui/FormOpacitySelect.h"
#include "paint/ui/BrushLayer.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"
#include "platform/widgets/ImgViewDivider.h"
#include "support/BitmapCompare.h"
#include "support/PictureFiles.h"
#include "support/PointerEvents.h"
#include "support/ui/WindowAccess.h"
#include "support/ui/WindowFixture.h"

namespace {

const std::string kPalette =
    "[Global]\nKey=0\n"
    "[Rose]\nCategory=1\nColor=$004060D0\nCaption=R\nName=Rose\nAlpha=200\nWeight=2\n";

void SendKey(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QKeyEvent e(type, key, m, key == Qt::Key_Backslash ? "\\" : QString());
  QApplication::sendEvent(w, &e);
}

using TMode = TFormMain::TViewMode;

}  // namespace

class TestSplitView : public QObject, TWindowFixture {
  Q_OBJECT

  TFormMain* f = nullptr;
  std::string picture;

  void Open() {
    f = Start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QVERIFY(OpenPicture(picture));
    ChooseProduct(0, 0);
  }

  // What the view shows now, rendered whole.
  static const TBitmap32& Shown(TImgView32* view) {
    view->Changed();
    QCoreApplication::processEvents();
    return view->Buffer();
  }

  // What the screen shows of the view now, as its repaints left it: only the areas reported
  // changed were painted again, so an area whose change went unreported shows what it showed
  // before. Read from the window's backing store (the offscreen screen's picture of it), in the
  // view's buffer layout.
  static TBitmap32 OnScreen(TImgView32* view) {
    QCoreApplication::processEvents();
    const QPoint at = view->viewport()->mapTo(view->window(), QPoint(0, 0));
    const QImage shot = view->screen()
                            ->grabWindow(view->window()->winId(), at.x(), at.y(), view->viewport()->width(),
                                         view->viewport()->height())
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    TBitmap32 out;
    out.SetSize(shot.width(), shot.height());
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) out.SetPixel(x, y, TColor32(shot.pixel(x, y)));
    return out;
  }

  // The photograph's pixel under view pixel (x, y) of view.
  TColor32 Photo(TImgView32* view, int x, int y) const {
    const TPoint b = view->ControlToBitmap(TPoint{x, y});
    return f->Document().Bmp32ORIG.Pixel(b.X, b.Y);
  }

  void ScrollToTopLeft() {
    View(f)->horizontalScrollBar()->setValue(0);
    View(f)->verticalScrollBar()->setValue(0);
  }
  // The middle of the work view, in view pixels.
  TPoint Middle() const {
    const QWidget* port = View(f)->viewport();
    return TPoint{port->width() / 2, port->height() / 2};
  }

  // Makes the work differ from the photograph everywhere: a plain green picture.
  void PaintWorkGreen() {
    EditDocument(f).Drawing.Clear(0xFF00FF00);
    DrawingLayer(f)->Changed();
  }

 private slots:
  void init() { picture = SetUpPortrait(kPalette); }
  void cleanup() {
    TearDown();
    f = nullptr;
  }

  // Y opens both views at the place she was working on: the picture point under the brush
  // outline comes to the middle of the narrowed work view, the outline with it.
  void yOpensAtThePlaceSheWasWorkingOn() {
    Open();
    Slider(f, "GaugeBarZoom")->SetPosition(50);
    View(f)->horizontalScrollBar()->setValue(View(f)->horizontalScrollBar()->maximum() / 2);
    View(f)->verticalScrollBar()->setValue(View(f)->verticalScrollBar()->maximum() / 2);
    const QPoint pointer(View(f)->viewport()->width() - 40, View(f)->viewport()->height() - 30);
    TPointer(View(f)->viewport()).Move(pointer);
    const TPoint place = View(f)->ControlToBitmap(TPoint{pointer.x(), pointer.y()});
    SendKey(View(f), QEvent::KeyPress, Qt::Key_Y);
    QCOMPARE(f->ViewMode(), TMode::SideBySide);
    QCOMPARE(View(f)->ControlToBitmap(Middle()), place);
    QCOMPARE(Outline(f)->Center(), Middle());
    QCOMPARE(PhotographView(f)->ControlToBitmap(Middle()), place);
  }

  void yShowsThePhotographBesideTheWorkAtTheSameScaleAndScroll() {
    Open();
    Slider(f, "GaugeBarZoom")->SetPosition(20);
    View(f)->horizontalScrollBar()->setValue(150);
    const TPoint middle = View(f)->ControlToBitmap(Middle());
    SendKey(View(f), QEvent::KeyPress, Qt::Key_Y);
    QCOMPARE(f->ViewMode(), TMode::SideBySide);
    QVERIFY(Action(f, "MenuSplitView")->isChecked());
    TImgView32* photo = PhotographView(f);
    QVERIFY(photo->isVisible());
    QVERIFY(photo->x() + photo->width() <= View(f)->x());  // left of the work
    QCOMPARE(std::abs(photo->width() - View(f)->width()) <= 1, true);
    auto same = [&] {
      QCOMPARE(photo->Scale(), View(f)->Scale());
      QCOMPARE(photo->horizontalScrollBar()->value(), View(f)->horizontalScrollBar()->value());
      QCOMPARE(photo->verticalScrollBar()->value(), View(f)->verticalScrollBar()->value());
      QCOMPARE(photo->ControlToBitmap(TPoint{40, 50}), View(f)->ControlToBitmap(TPoint{40, 50}));
    };
    same();
    // The picture point at the middle of the work view before stays at its middle.
    QCOMPARE(View(f)->ControlToBitmap(Middle()), middle);
    // The zoom slider, the wheel over either view, and scrolling either view.
    Slider(f, "GaugeBarZoom")->SetPosition(35);
    same();
    QWheelEvent wheel(QPointF(30, 30), photo->viewport()->mapToGlobal(QPointF(30, 30)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(photo->viewport(), &wheel);
    QCOMPARE(Slider(f, "GaugeBarZoom")->Position(), 35 + WheelZoomStep(-120));
    same();
    View(f)->verticalScrollBar()->setValue(90);
    same();
    photo->horizontalScrollBar()->setValue(40);
    QCOMPARE(View(f)->horizontalScrollBar()->value(), 40);
    same();
    // It shows the photograph as opened, also after a stroke in the work.
    Stroke(Qt::LeftButton, {QPoint(60, 80), QPoint(80, 90)});
    PhotographOutline(f)->SetVisible(false);  // its twin outline aside
    const TBitmap32& shown = Shown(photo);
    for (int x = 0; x < photo->viewport()->width(); x += 7)
      for (int y = 0; y < photo->viewport()->height(); y += 7)
        QCOMPARE(shown.Pixel(x, y), Photo(photo, x, y));

    SendKey(View(f), QEvent::KeyPress, Qt::Key_Y);
    QCOMPARE(f->ViewMode(), TMode::Single);
    QVERIFY(!photo->isVisible());
    QVERIFY(!Action(f, "MenuSplitView")->isChecked());
  }

  // Over the photograph the outline marks the same picture point in both views; no button paints
  // or ends a stroke there.
  void thePhotographSideMovesTheOutlineAndPaintsNothing() {
    Open();
    Action(f, "MenuSplitView")->trigger();
    QCOMPARE(f->ViewMode(), TMode::SideBySide);
    View(f)->horizontalScrollBar()->setValue(100);
    const TBitmap32 before = f->Document().Drawing;
    TPointer pointer(PhotographView(f)->viewport());
    pointer.Move(QPoint(119, 140));
    pointer.Stroke(Qt::LeftButton, {QPoint(120, 140), QPoint(130, 150)});
    pointer.Stroke(Qt::RightButton, {QPoint(130, 150), QPoint(140, 150)});
    VERIFY_SAME_BITMAP(before, f->Document().Drawing);
    QVERIFY(!Action(f, "ActionUndo")->isEnabled());
    QCOMPARE(PhotographOutline(f)->Center(), (TPoint{140, 150}));
    QVERIFY(PhotographOutline(f)->Visible());
    QCOMPARE(PhotographOutline(f)->Radius(), Outline(f)->Radius());
    QCOMPARE(View(f)->ControlToBitmap(Outline(f)->Center()),
             PhotographView(f)->ControlToBitmap(TPoint{140, 150}));
    // And the other way round: the pointer over the work moves the photograph's outline.
    TPointer(View(f)->viewport()).Move(QPoint(50, 60));
    QCOMPARE(PhotographView(f)->ControlToBitmap(PhotographOutline(f)->Center()),
             View(f)->ControlToBitmap(TPoint{50, 60}));
    // A wider window centres the smaller picture anew in both views; the outlines still agree.
    View(f)->SetScale(0.25);
    const int left = PhotographView(f)->GetBitmapRect().Left;
    f->resize(f->width() + 1200, f->height());
    QTRY_VERIFY(PhotographView(f)->GetBitmapRect().Left != left);
    QCOMPARE(PhotographView(f)->ControlToBitmap(PhotographOutline(f)->Center()),
             View(f)->ControlToBitmap(Outline(f)->Center()));
  }

  // A drag with the middle button, or the left one while space is held, moves the picture in
  // both views from the photograph's side too, and paints nothing.
  void dragsOverThePhotographMoveBothViews_data() {
    QTest::addColumn<bool>("space");
    QTest::newRow("middle button") << false;
    QTest::newRow("space and left button") << true;
  }
  void dragsOverThePhotographMoveBothViews() {
    QFETCH(bool, space);
    Open();
    Slider(f, "GaugeBarZoom")->SetPosition(35);
    Action(f, "MenuSplitView")->trigger();
    View(f)->horizontalScrollBar()->setValue(100);
    View(f)->verticalScrollBar()->setValue(100);
    const TBitmap32 before = f->Document().Drawing;
    if (space) SendKey(View(f), QEvent::KeyPress, Qt::Key_Space);
    const Qt::MouseButton button = space ? Qt::LeftButton : Qt::MiddleButton;
    TPointer(PhotographView(f)->viewport()).Stroke(button, {QPoint(120, 140), QPoint(100, 110)});
    if (space) SendKey(View(f), QEvent::KeyRelease, Qt::Key_Space);
    for (TImgView32* view : {View(f), PhotographView(f)}) {
      QCOMPARE(view->horizontalScrollBar()->value(), 120);
      QCOMPARE(view->verticalScrollBar()->value(), 130);
    }
    VERIFY_SAME_BITMAP(before, f->Document().Drawing);
    QVERIFY(!Action(f, "ActionUndo")->isEnabled());
  }

  void aStrokeInTheWorkPaintsAsInTheSingleView_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("side by side") << int(TMode::SideBySide);
    QTest::newRow("divider") << int(TMode::Divider);
  }

  void aStrokeInTheWorkPaintsAsInTheSingleView() {
    QFETCH(int, mode);
    const std::initializer_list<QPoint> stroke{QPoint(200, 150), QPoint(215, 160), QPoint(230, 166),
                                               QPoint(250, 170)};
    Open();
    Stroke(Qt::LeftButton, stroke);
    const TBitmap32 single = f->Document().Drawing;
    cleanup();
    init();

    Open();
    f->SetViewMode(TMode(mode));
    ScrollToTopLeft();                           // side by side opened where the outline was
    QCOMPARE(View(f)->GetBitmapRect().Left, 0);  // scrolled to the left: the same picture points
    QCOMPARE(View(f)->GetBitmapRect().Top, 0);
    if (TMode(mode) == TMode::Divider) Divider(f)->SetShare(0.05);  // away from the stroke
    Stroke(Qt::LeftButton, stroke);
    VERIFY_SAME_BITMAP(single, f->Document().Drawing);
    QVERIFY(Action(f, "ActionUndo")->isEnabled());
  }

  void theDividerShowsThePhotographLeftAndTheWorkRight() {
    Open();
    PaintWorkGreen();
    SendKey(View(f), QEvent::KeyPress, Qt::Key_Y, Qt::ShiftModifier);
    QCOMPARE(f->ViewMode(), TMode::Divider);
    QVERIFY(Action(f, "MenuDividerView")->isChecked());
    QCoreApplication::processEvents();  // the scroll bars settle
    const int width = View(f)->viewport()->width(), height = View(f)->viewport()->height();
    auto check = [&](int divider, bool whole) {
      QCOMPARE(Divider(f)->X(), divider);
      Outline(f)->SetVisible(false);  // the outline aside
      const TBitmap32 shown = whole ? Shown(View(f)) : OnScreen(View(f));
      for (int y = 0; y < height; y += 5)
        for (int x = 0; x < width; ++x) {
          if (x >= divider - 6 && x <= divider + 6) continue;  // the line and its grip
          const TColor32 expected = x < divider ? Photo(View(f), x, y) : TColor32(0xFF00FF00);
          QVERIFY2(shown.Pixel(x, y) == expected,
                   qPrintable(QString("view pixel %1, %2 of %3, divider %4: %5 for %6")
                                  .arg(x)
                                  .arg(y)
                                  .arg(width)
                                  .arg(divider)
                                  .arg(shown.Pixel(x, y), 0, 16)
                                  .arg(expected, 0, 16)));
        }
    };
    check((width + 1) / 2, true);  // half the width, rounded

    // A press near the line drags it; the drag paints nothing and makes no history step.
    TPointer pointer(View(f)->viewport());
    const TBitmap32 before = f->Document().Drawing;
    pointer.Press(Qt::LeftButton, QPoint(width / 2 + 3, 100));
    QVERIFY(Divider(f)->Dragging());
    pointer.Move(QPoint(width / 2 - 40, 120));
    pointer.Move(QPoint(width / 2 - 100, 130));
    pointer.Release(Qt::LeftButton, QPoint(width / 2 - 100, 130));
    QVERIFY(!Divider(f)->Dragging());
    VERIFY_SAME_BITMAP(before, f->Document().Drawing);
    QVERIFY(!Action(f, "ActionUndo")->isEnabled());
    check(width / 2 - 100, false);  // the band it crossed, and the line's old place, painted again
    // Beyond the view's edge it stops at the edge.
    pointer.Stroke(Qt::LeftButton, {QPoint(width / 2 - 100, 100), QPoint(width + 50, 100)});
    check(width, false);

    // A press farther away paints as ever.
    Divider(f)->SetShare(0.5);
    pointer.Stroke(Qt::LeftButton, {QPoint(width / 2 + 40, 100)});
    QVERIFY(Action(f, "ActionUndo")->isEnabled());

    SendKey(View(f), QEvent::KeyPress, Qt::Key_Y, Qt::ShiftModifier);
    QCOMPARE(f->ViewMode(), TMode::Single);
    QVERIFY(!Action(f, "MenuDividerView")->isChecked());
    QCOMPARE(Shown(View(f)).Pixel(5, 5), f->Document().Drawing.Pixel(5, 5));
  }

  // Held "\" shows the photograph on the work's side too; the comparison opacity blends the work
  // as in the single view.
  void backslashAndTheComparisonOpacityStillApply_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("side by side") << int(TMode::SideBySide);
    QTest::newRow("divider") << int(TMode::Divider);
  }

  void backslashAndTheComparisonOpacityStillApply() {
    QFETCH(int, mode);
    Open();
    PaintWorkGreen();
    const QPoint p(100, 200);  // inside the work view of either mode
    windows->FormOpacitySelect()->SetOpacity(100);
    const TColor32 blended = Shown(View(f)).Pixel(p.x(), p.y());
    f->SetViewMode(TMode(mode));
    ScrollToTopLeft();
    if (TMode(mode) == TMode::Divider) Divider(f)->SetShare(0.1);
    QCOMPARE(Shown(View(f)).Pixel(p.x(), p.y()), blended);
    windows->FormOpacitySelect()->SetOpacity(255);
    QCOMPARE(Shown(View(f)).Pixel(p.x(), p.y()), TColor32(0xFF00FF00));

    SendKey(View(f), QEvent::KeyPress, Qt::Key_Backslash);
    QCOMPARE(Shown(View(f)).Pixel(p.x(), p.y()), Photo(View(f), p.x(), p.y()));
    SendKey(View(f), QEvent::KeyRelease, Qt::Key_Backslash);
    QCOMPARE(Shown(View(f)).Pixel(p.x(), p.y()), TColor32(0xFF00FF00));
    QCOMPARE(f->ViewMode(), TMode(mode));
  }

  void aNewPictureKeepsTheModeAndShowsTheNewPicture_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("side by side") << int(TMode::SideBySide);
    QTest::newRow("divider") << int(TMode::Divider);
  }

  void aNewPictureKeepsTheModeAndShowsTheNewPicture() {
    QFETCH(int, mode);
    Open();
    f->SetViewMode(TMode(mode));
    const std::string other = folder->File("other.bmp");
    TBitmap32 small;
    small.SetSize(300, 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) small.SetPixel(x, y, Color32(uint8_t(x), uint8_t(y), 90));
    small.SaveToFile(other);
    QVERIFY(OpenPicture(other));
    QCOMPARE(f->ViewMode(), TMode(mode));
    TImgView32* left = TMode(mode) == TMode::SideBySide ? PhotographView(f) : View(f);
    VERIFY_SAME_BITMAP(f->Document().Bmp32ORIG, left->Bitmap);
    QCOMPARE(left->Scale(), View(f)->Scale());
    QCoreApplication::processEvents();  // the views settle
    const TRect r = left->GetBitmapRect();
    Outline(f)->SetVisible(false);  // the outlines aside
    PhotographOutline(f)->SetVisible(false);
    QCOMPARE(Shown(left).Pixel(r.Left + 3, r.Top + 4), Photo(left, r.Left + 3, r.Top + 4));
  }
};

QTEST_MAIN(TestSplitView)
#include "tst_SplitView.moc"
