// The canvas of the main window on the offscreen platform: pointer strokes against the plain
// painting reference, the buttons and keys that suppress a spot, the spot-size keys, the held
// backslash and the area a spot repaints.
#include <QScrollBar>
#include <QtTest>
#include <vector>

#include "app/FormMain.h"
#include "document/ui/FormOpacitySelect.h"
#include "paint/ui/BrushLayer.h"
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

// Category 1: a plain product, a gloss product and a gloss-only white product.
const std::string kPalette =
    "[Global]\nKey=0\n"
    "[Rose]\nCategory=1\nColor=$004060D0\nCaption=R\nName=Rose\nAlpha=200\nWeight=2\n"
    "[Shine]\nCategory=1\nColor=$003050C0\nCaption=S\nName=Shine\nAlpha=180\nWeight=3\nGloss=40\n"
    "[Glow]\nCategory=1\nColor=$00FFFFFF\nCaption=G\nName=Glow\nAlpha=255\nWeight=1\nGloss=60\n";

struct TSampleProduct {
  TColor32 Color;
  uint8_t Alpha, Weight;
  int Gloss;
};
const TSampleProduct kProducts[] = {{Color32(0xD0, 0x60, 0x40), 200, 2, 0},
                                    {Color32(0xC0, 0x50, 0x30), 180, 3, 40},
                                    {Color32(0xFF, 0xFF, 0xFF), 255, 1, 60}};

// Stored spot size 60 and intensity 70: at scale 1 the painting radius is 30 bitmap pixels, and
// at zoom 30 as well (outline Trunc(30 * 1.99526) = 59, Round(59 / 1.99526) = 30).
constexpr int kRadius = 30;

void SendKey(QWidget* w, QEvent::Type type, int key, bool autoRepeat = false) {
  QKeyEvent e(type, key, Qt::NoModifier, key == Qt::Key_Backslash ? "\\" : QString(), autoRepeat);
  QApplication::sendEvent(w, &e);  // unused keys go on to the parents, as typed keys do
}

}  // namespace

class TestCanvas : public QObject, TWindowFixture {
  Q_OBJECT

  TFormMain* f = nullptr;
  std::string picture;

  // Starts the program with the test palette and opens the sample portrait at 1024 x 768 (spot
  // scale 1); product `product` of category 1 is selected.
  void Open(int product = 0) {
    f = Start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QVERIFY(OpenPicture(picture));
    QCOMPARE(f->Document().dSpotScale, 1.0);
    ChooseProduct(0, product);
    QCOMPARE(Slider(f, "GaugeBarSpotSize")->Position(), 60);
    QCOMPARE(f->Brush().Intensities[0], 70);
  }

  // Zoom position and scroll offsets; the picture's top-left corner lies at minus the offsets.
  void ViewAt(int zoom, QPoint scroll) {
    Slider(f, "GaugeBarZoom")->SetPosition(zoom);
    View(f)->horizontalScrollBar()->setValue(scroll.x());
    View(f)->verticalScrollBar()->setValue(scroll.y());
    QCoreApplication::processEvents();
    QCOMPARE(View(f)->GetBitmapRect().Left, -scroll.x());
    QCOMPARE(View(f)->GetBitmapRect().Top, -scroll.y());
  }

  QWidget* Canvas() const { return View(f)->viewport(); }

  // Spots of the plain reference at the given bitmap centres, one after the other.
  static void ReferenceStroke(TBitmap32& layer, const TBitmap32& orig, TGlossMatrix& marks,
                              const TSampleProduct& product, bool paint, double intensity,
                              const std::vector<QPoint>& centres) {
    for (const QPoint& c : centres) {
      TSpotParams p;
      p.Center = TPoint{c.x(), c.y()};
      p.Radius = kRadius;
      p.Paint = paint;
      p.Color = product.Color;
      p.SpotAlpha = product.Alpha;
      p.Weight = product.Weight;
      p.Intensity = intensity;
      p.Gloss = product.Gloss;
      p.WhiteProduct = (product.Color & 0xFFFFFF) == 0xFFFFFF;
      ReferencePaintSpot(p, layer, orig, marks);
    }
  }

  // The current picture with the rose product painted at centres (zoom 0, no scroll).
  TBitmap32 RoseSpots(const TBitmap32& before, const std::vector<QPoint>& centres) {
    TBitmap32 expected = before;
    TGlossMatrix marks(before.Width(), before.Height());
    ReferenceStroke(expected, f->Document().Bmp32ORIG, marks, kProducts[0], true, 0.7, centres);
    return expected;
  }

 private slots:
  void init() { picture = SetUpPortrait(kPalette); }
  void cleanup() {
    const bool quiet = services->Messages.empty();
    TearDown();  // strokes leave the picture unsaved: the close question is answered with No
    f = nullptr;
    QVERIFY(quiet);
  }

  void leftStrokeMatchesTheReferenceAndRightRestores_data() {
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<std::vector<QPoint>>("points");   // view pixels: press, three moves
    QTest::addColumn<std::vector<QPoint>>("centres");  // the bitmap pixels under them
    const std::vector<QPoint> lips{{430, 212}, {441, 216}, {452, 219}, {466, 221}};
    QTest::newRow("colour, zoom 0") << 0 << 0 << QPoint(0, 0) << lips << lips;
    // At zoom 30 a view pixel p shows bitmap pixel Trunc((p + scroll) * 0.501187265).
    QTest::newRow("gloss, zoom 30") << 1 << 30 << QPoint(700, 250)
                                    << std::vector<QPoint>{{150, 120}, {170, 128}, {195, 140}, {224, 146}}
                                    << std::vector<QPoint>{{426, 185}, {436, 189}, {448, 195}, {463, 198}};
    QTest::newRow("gloss only, zoom 0")
        << 2 << 0 << QPoint(0, 0) << std::vector<QPoint>{{440, 170}, {450, 175}, {461, 181}, {470, 190}}
        << std::vector<QPoint>{{440, 170}, {450, 175}, {461, 181}, {470, 190}};
  }

  void leftStrokeMatchesTheReferenceAndRightRestores() {
    QFETCH(int, product);
    QFETCH(int, zoom);
    QFETCH(QPoint, scroll);
    QFETCH(std::vector<QPoint>, points);
    QFETCH(std::vector<QPoint>, centres);
    Open(product);
    ViewAt(zoom, scroll);
    const TBitmap32& layer = DrawingLayer(f)->Bitmap();
    const TBitmap32& orig = f->Document().Bmp32ORIG;
    TBitmap32 expected = layer;
    TGlossMatrix marks(layer.Width(), layer.Height());
    ReferenceStroke(expected, orig, marks, kProducts[product], true, 0.7, centres);

    TPointer pointer(Canvas());
    pointer.Press(Qt::LeftButton, points[0]);
    for (size_t i = 1; i < points.size(); ++i) pointer.Move(points[i]);
    int marked = 0;
    for (int x = 0; x < marks.Width(); ++x)
      for (int y = 0; y < marks.Height(); ++y) {
        QCOMPARE(f->Document().aGlossMatrix(x, y), marks(x, y));
        marked += marks(x, y);
      }
    QCOMPARE(marked > 0, kProducts[product].Gloss > 0);  // the gloss rows lift real highlights
    pointer.Release(Qt::LeftButton, points.back());
    VERIFY_SAME_BITMAP(expected, layer);
    QCOMPARE(Outline(f)->Center(), (TPoint{points.back().x(), points.back().y()}));
    if (kProducts[product].Gloss > 0) {
      // The stroke's end clears the marks of a gloss product.
      for (int x = 0; x < marks.Width(); ++x)
        for (int y = 0; y < marks.Height(); ++y) QCOMPARE(f->Document().aGlossMatrix(x, y), uint8_t(0));
    }

    // The right button at full intensity brings the photograph back at the spots' centres.
    Slider(f, "GaugeBarSpotIntensity")->SetPosition(100);
    ReferenceStroke(expected, orig, marks, kProducts[product], false, 1.0, centres);
    pointer.Press(Qt::RightButton, points[0]);
    for (size_t i = 1; i < points.size(); ++i) pointer.Move(points[i]);
    pointer.Release(Qt::RightButton, points.back());
    VERIFY_SAME_BITMAP(expected, layer);
    for (const QPoint& c : centres)
      QCOMPARE(layer.Pixel(c.x(), c.y()) & 0xFFFFFF, orig.Pixel(c.x(), c.y()) & 0xFFFFFF);
  }

  // A key or a second button suppresses the spot; the outline follows all the same.
  void keysAndOtherButtonsPaintNothing_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::newRow("ctrl + left") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("shift + left") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("alt + right") << Qt::RightButton << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("middle") << Qt::MiddleButton << Qt::KeyboardModifiers();
  }

  void keysAndOtherButtonsPaintNothing() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, keys);
    Open();
    const TBitmap32 before = DrawingLayer(f)->Bitmap();
    TPointer pointer(Canvas());
    pointer.Press(button, QPoint(300, 200), keys);
    pointer.Move(QPoint(310, 205), keys);
    pointer.Move(QPoint(320, 210), keys);
    QCOMPARE(Outline(f)->Center(), (TPoint{320, 210}));
    pointer.Release(button, QPoint(320, 210), keys);
    VERIFY_SAME_BITMAP(before, DrawingLayer(f)->Bitmap());
  }

  void secondButtonStopsTheSpotsUntilItIsReleased() {
    Open();
    const TBitmap32 expected = RoseSpots(DrawingLayer(f)->Bitmap(), {{300, 200}, {310, 210}, {330, 230}});
    TPointer pointer(Canvas());
    pointer.Press(Qt::LeftButton, QPoint(300, 200));
    pointer.Move(QPoint(310, 210));
    pointer.Press(Qt::RightButton, QPoint(310, 210));
    pointer.Move(QPoint(320, 220));
    pointer.Release(Qt::RightButton, QPoint(320, 220));
    pointer.Move(QPoint(330, 230));  // the left button alone again
    pointer.Release(Qt::LeftButton, QPoint(330, 230));
    VERIFY_SAME_BITMAP(expected, DrawingLayer(f)->Bitmap());
  }

  void doubleClicksSecondPressPaintsNothingButTheMovesAfterItDo() {
    Open();
    const TBitmap32 expected = RoseSpots(DrawingLayer(f)->Bitmap(), {{300, 200}, {310, 204}, {320, 208}});
    TPointer pointer(Canvas());
    pointer.Press(Qt::LeftButton, QPoint(300, 200));
    pointer.Release(Qt::LeftButton, QPoint(300, 200));
    pointer.Press(Qt::LeftButton, QPoint(300, 200), {}, 20);
    pointer.Move(QPoint(310, 204));
    pointer.Move(QPoint(320, 208));
    pointer.Release(Qt::LeftButton, QPoint(320, 208));
    VERIFY_SAME_BITMAP(expected, DrawingLayer(f)->Bitmap());
  }

  void paletteWithoutCategoriesPaintsNothing() {
    folder->WritePalette("[Global]\nKey=0\n[X]\nColor=$00FFFFFF\n");
    f = Start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QVERIFY(OpenPicture(picture));
    const TBitmap32 before = DrawingLayer(f)->Bitmap();
    TPointer pointer(Canvas());
    pointer.Press(Qt::LeftButton, QPoint(300, 200));
    pointer.Release(Qt::LeftButton, QPoint(300, 200));
    VERIFY_SAME_BITMAP(before, DrawingLayer(f)->Bitmap());
    // The click still ended a stroke, so closing asks about the unsaved picture.
    services->Answers = {TModalResult::mrNo};
    f->close();
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtConfirmation);
    services->Messages.clear();
  }

  void bracketKeysStepTheSpotSize_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("] in the middle") << 75 << int(Qt::Key_BracketRight) << 85;
    QTest::newRow("[ in the middle") << 75 << int(Qt::Key_BracketLeft) << 65;
    QTest::newRow("] near the top") << 295 << int(Qt::Key_BracketRight) << 300;
    QTest::newRow("] at the top") << 300 << int(Qt::Key_BracketRight) << 300;
    QTest::newRow("[ near the bottom") << 12 << int(Qt::Key_BracketLeft) << 5;
    QTest::newRow("[ at the bottom") << 5 << int(Qt::Key_BracketLeft) << 5;
  }

  void bracketKeysStepTheSpotSize() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    Open();
    Slider(f, "GaugeBarSpotSize")->SetPosition(start);
    Outline(f)->SetCenter(TPoint{123, 45});
    SendKey(View(f), QEvent::KeyPress, key);  // the focused view leaves the key to the window
    QCOMPARE(Slider(f, "GaugeBarSpotSize")->Position(), expected);
    QCOMPARE(f->Brush().SpotSizes[0], expected);
    QCOMPARE(Outline(f)->Radius(), expected / 2);
    QCOMPARE(Outline(f)->Center(), (TPoint{123, 45}));
  }

  void bracketKeysNeedAPicture() {
    f = Start();
    const int size = Slider(f, "GaugeBarSpotSize")->Position();
    SendKey(f, QEvent::KeyPress, Qt::Key_BracketRight);
    QCOMPARE(Slider(f, "GaugeBarSpotSize")->Position(), size);
  }

  void heldBackslashShowsThePhotograph() {
    Open();
    TPointer pointer(Canvas());
    pointer.Press(Qt::LeftButton, QPoint(300, 200));
    pointer.Release(Qt::LeftButton, QPoint(300, 200));
    const TBitmap32 painted = DrawingLayer(f)->Bitmap();
    const TColor32 photo = View(f)->Bitmap.Pixel(300, 200);
    auto shown = [this] {
      View(f)->Changed();
      QCoreApplication::processEvents();
      return View(f)->Buffer().Pixel(300, 200);
    };
    const TColor32 work = shown();
    QVERIFY(work != photo);

    SendKey(Slider(f, "GaugeBarZoom"), QEvent::KeyPress, Qt::Key_Backslash);
    QVERIFY(!DrawingLayer(f)->Visible());
    QCOMPARE(shown(), photo);
    // Auto-repeat sends release and press pairs while the key is held.
    SendKey(f, QEvent::KeyRelease, Qt::Key_Backslash, true);
    SendKey(f, QEvent::KeyPress, Qt::Key_Backslash, true);
    QVERIFY(!DrawingLayer(f)->Visible());
    windows->FormOpacitySelect()->SetOpacity(90);  // meanwhile the comparison window moves

    SendKey(Slider(f, "GaugeBarZoom"), QEvent::KeyRelease, Qt::Key_Backslash);
    QVERIFY(DrawingLayer(f)->Visible());
    QCOMPARE(DrawingLayer(f)->Bitmap().MasterAlpha, uint8_t(90));
    VERIFY_SAME_BITMAP(painted, DrawingLayer(f)->Bitmap());
    windows->FormOpacitySelect()->SetOpacity(255);
    QCOMPARE(shown(), work);
  }

  // On a German keyboard "\\" is AltGr+ß; with AltGr let go first, the key's release comes as ß.
  // The key that showed the photograph is known by its scan code, whatever the modifiers make of it.
  void backslashEndsWithTheReleaseOfItsKeyWhateverTheModifiers() {
    Open();
    const quint32 ssharp = 20;  // the ß key's scan code under X
    const auto send = [this](QEvent::Type type, int key, Qt::KeyboardModifiers m, quint32 code,
                             const QString& t) {
      QKeyEvent e(type, key, m, code, 0, 0, t);
      QApplication::sendEvent(f, &e);
    };
    send(QEvent::KeyPress, Qt::Key_Backslash, Qt::GroupSwitchModifier, ssharp, "\\");
    QVERIFY(!DrawingLayer(f)->Visible());
    send(QEvent::KeyRelease, Qt::Key_AltGr, Qt::GroupSwitchModifier, 108, QString());
    send(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 38, "a");  // another key meanwhile
    QVERIFY(!DrawingLayer(f)->Visible());
    send(QEvent::KeyRelease, Qt::Key_ssharp, Qt::NoModifier, ssharp, QString::fromUtf8("ß"));
    QVERIFY(DrawingLayer(f)->Visible());
    // The next ß is a key of its own again.
    send(QEvent::KeyPress, Qt::Key_ssharp, Qt::NoModifier, ssharp, QString::fromUtf8("ß"));
    send(QEvent::KeyRelease, Qt::Key_ssharp, Qt::NoModifier, ssharp, QString::fromUtf8("ß"));
    QVERIFY(DrawingLayer(f)->Visible());
  }

  void backslashHeldWhileTheWindowLosesTheFocusShowsTheWorkAgain() {
    Open();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    SendKey(f, QEvent::KeyPress, Qt::Key_Backslash);
    QVERIFY(!DrawingLayer(f)->Visible());
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(DrawingLayer(f)->Visible());
  }

  // Pressing where the outline already is: only the spot's square is rendered again.
  void spotRepaintsOnlyItsSquare_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<qulonglong>("pixels");
    QTest::newRow("zoom 0") << 0 << qulonglong(60 * 60);
    // 60 bitmap pixels cover 120 view pixels at this place of the view (1 / scale = 0.501187265).
    QTest::newRow("zoom 30") << 30 << qulonglong(120 * 120);
  }

  void spotRepaintsOnlyItsSquare() {
    QFETCH(int, zoom);
    QFETCH(qulonglong, pixels);
    Open();
    ViewAt(zoom, QPoint(0, 0));
    TPointer pointer(Canvas());
    pointer.Move(QPoint(299, 200));  // Qt drops a move to where the pointer already is
    pointer.Move(QPoint(300, 200));
    QCoreApplication::processEvents();
    const uint64_t before = View(f)->RenderedPixels();
    pointer.Press(Qt::LeftButton, QPoint(300, 200));
    QCOMPARE(View(f)->RenderedPixels() - before, uint64_t(pixels));
    pointer.Release(Qt::LeftButton, QPoint(300, 200));
  }
};

QTEST_MAIN(TestCanvas)
#include "tst_Canvas.moc"
