/*
 * Checks how TImgView32 places, scales and scrolls a picture, draws layers over it, and reports
 * mouse and wheel input. Tests fill View->Bitmap directly and call BitmapChanged to make the view
 * take notice. They then render and read single pixels from Buffer(), whose coordinates are those
 * of the viewport. Tests of partial redraw compare RenderedPixels() before and after a change,
 * letting the event loop run in between because changes are painted later. Every test function
 * gets a new 100 x 80 view from init.
 */
#include <QScrollBar>
#include <QtTest>
#include <cmath>
#include <vector>

#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/ImgView32.h"
#include "platform/widgets/PositionedLayer.h"

namespace {

// Numbered colours have no blue part and this one does, so background can never pass for a pixel
// of the test picture.
constexpr TColor32 kBack = 0xFF102030;

// Pixel (x, y) of the test picture: red = x, green = y, opaque.
TColor32 Numbered(int x, int y) { return Color32(uint8_t(x), uint8_t(y), 0); }

// Coordinates are cut to 8 bits, so sides of up to 256 keep every pixel's colour unique; beyond
// that the colours repeat.
void FillNumbered(TBitmap32& b, int w, int h) {
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Numbered(x, y));
}

// Fills a view rectangle and counts its paints.
class TBoxLayer : public TPositionedLayer {
 public:
  // The box is kept in view pixels and does not follow the picture's scale or scrolling.
  TBoxLayer(TImgView32& view, TRect box, TColor32 color) : TPositionedLayer(view), Box(box), Color(color) {}
  void Paint(TBitmap32& buffer) override {
    ++Paints;
    // Right and bottom are exclusive: the box {38, 30, 42, 31} used below paints columns 38 to 41
    // of row 30 only.
    buffer.FillRectS(Box.Left, Box.Top, Box.Right, Box.Bottom, Color);
  }
  TRect Box;
  TColor32 Color;
  int Paints = 0;
};

// One entry per mouse callback. Moves carry no button, so Button means nothing when Kind is 'm'.
struct TMouseRecord {
  char Kind;  // 'd'own, 'm'ove, 'u'p
  TMouseButton Button;
  TShiftState Shift;
  int X, Y;
};

}  // namespace

class TestImgView32 : public QObject {
  Q_OBJECT

  TImgView32* View = nullptr;

  // Marks the whole view as changed and paints at once, so that Buffer() can be read on return
  // without running the event loop.
  void RenderAll() {
    View->Changed();
    View->viewport()->repaint();
  }

 private slots:
  void init() {
    View = new TImgView32();
    View->Color = kBack;
    // Without scroll bars the viewport is the full 100 x 80, from which the centred positions in
    // the tables below are worked out.
    View->resize(100, 80);
    View->show();
    QVERIFY(QTest::qWaitForWindowExposed(View));
  }
  void cleanup() { delete View; }

  void picturePlacement_data() {
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QPoint>("view");
    QTest::addColumn<QPoint>("pixel");  // (-1, -1): background
    // Scale 2: a 4x3 picture covers 8x6 view pixels from (46, 37).
    QTest::newRow("x2 first") << 2.0f << 4 << 3 << QPoint(46, 37) << QPoint(0, 0);
    // At scale 2 each picture pixel fills a 2 x 2 block, so (47, 38) still shows pixel (0, 0) and
    // the next column starts at x 48.
    QTest::newRow("x2 first, lower right") << 2.0f << 4 << 3 << QPoint(47, 38) << QPoint(0, 0);
    QTest::newRow("x2 second column") << 2.0f << 4 << 3 << QPoint(48, 37) << QPoint(1, 0);
    QTest::newRow("x2 last") << 2.0f << 4 << 3 << QPoint(53, 42) << QPoint(3, 2);
    // The columns on either side of the picture, 45 and 54, must be background; with the rows
    // above this pins the width to exactly 8.
    QTest::newRow("x2 left of picture") << 2.0f << 4 << 3 << QPoint(45, 37) << QPoint(-1, -1);
    QTest::newRow("x2 right of picture") << 2.0f << 4 << 3 << QPoint(54, 37) << QPoint(-1, -1);
    QTest::newRow("x2 below picture") << 2.0f << 4 << 3 << QPoint(46, 43) << QPoint(-1, -1);
    // Scale 0.5: a 6x4 picture covers 3x2 view pixels from (48, 39), every second pixel.
    QTest::newRow("x0.5 first") << 0.5f << 6 << 4 << QPoint(48, 39) << QPoint(0, 0);
    QTest::newRow("x0.5 second") << 0.5f << 6 << 4 << QPoint(49, 39) << QPoint(2, 0);
    // (50 - 48) / 0.5 is 4 and (40 - 39) / 0.5 is 2, so the odd columns and rows of the picture
    // are not shown.
    QTest::newRow("x0.5 last") << 0.5f << 6 << 4 << QPoint(50, 40) << QPoint(4, 2);
    QTest::newRow("x0.5 right of picture") << 0.5f << 6 << 4 << QPoint(51, 39) << QPoint(-1, -1);
    // Larger than the viewport: drawn from the scroll offset, here 0.
    QTest::newRow("x3 scrolled") << 3.0f << 50 << 40 << QPoint(95, 79) << QPoint(31, 26);
  }

  void picturePlacement() {
    QFETCH(float, scale);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QPoint, view);
    QFETCH(QPoint, pixel);
    FillNumbered(View->Bitmap, w, h);
    View->SetScale(scale);
    View->BitmapChanged();
    RenderAll();
    // A negative x in the table stands for a view pixel that the picture does not cover.
    const TColor32 expected = pixel.x() < 0 ? kBack : Numbered(pixel.x(), pixel.y());
    QCOMPARE(View->Buffer().Pixel(view.x(), view.y()), expected);
  }

  void scrolledPictureAndViewport() {
    FillNumbered(View->Bitmap, 50, 40);
    View->SetScale(3);
    View->BitmapChanged();
    // Lets the scroll bars appear and take their room: 100 - 17 = 83 and 80 - 17 = 63.
    QCoreApplication::processEvents();
    // Both scroll bars are needed and are 17 pixels thick.
    QCOMPARE(View->GetViewportRect(), (TRect{0, 0, 83, 63}));
    View->horizontalScrollBar()->setValue(10);
    RenderAll();
    // The scaled picture is 150 x 120 and scrolling by 10 shifts it left. The rectangle is not cut
    // to the viewport.
    QCOMPARE(View->GetBitmapRect(), (TRect{-10, 0, 140, 120}));
    // 10 / 3 cut to a whole number is picture column 3; ControlToBitmap must agree with what was
    // drawn.
    QCOMPARE(View->Buffer().Pixel(0, 0), Numbered(3, 0));  // view x 0 is picture x 10
    QCOMPARE(View->ControlToBitmap({0, 0}), (TPoint{3, 0}));
  }

  void controlToBitmap_data() {
    QTest::addColumn<float>("scale");
    QTest::addColumn<QPoint>("view");
    QTest::addColumn<QPoint>("bitmap");
    // A 20x10 picture, centred: at scale 2 from (30, 30), at scale 0.5 from (45, 37).
    QTest::newRow("x2 origin") << 2.0f << QPoint(30, 30) << QPoint(0, 0);
    QTest::newRow("x2 inside first pixel") << 2.0f << QPoint(31, 31) << QPoint(0, 0);
    // The offsets from the origin are 2 and 3, halved to 1 and 1.5, and the fraction is dropped.
    QTest::newRow("x2 next pixel") << 2.0f << QPoint(32, 33) << QPoint(1, 1);
    // Cutting goes towards zero, so the view pixel just outside the top left corner also maps to
    // (0, 0). A result of 0 therefore does not prove that the point was on the picture.
    QTest::newRow("x2 -0.5 truncates to 0") << 2.0f << QPoint(29, 29) << QPoint(0, 0);
    QTest::newRow("x2 -1") << 2.0f << QPoint(28, 27) << QPoint(-1, -1);
    QTest::newRow("x0.5 inside") << 0.5f << QPoint(46, 38) << QPoint(2, 2);
    // One view pixel outside is two picture pixels at scale 0.5, and the result is neither clamped
    // nor refused.
    QTest::newRow("x0.5 left and above") << 0.5f << QPoint(44, 36) << QPoint(-2, -2);
    QTest::newRow("x1 left and above") << 1.0f << QPoint(39, 34) << QPoint(-1, -1);
  }

  void controlToBitmap() {
    QFETCH(float, scale);
    QFETCH(QPoint, view);
    QFETCH(QPoint, bitmap);
    View->Bitmap.SetSize(20, 10);
    View->SetScale(scale);
    View->BitmapChanged();
    // Nothing is rendered first: the mapping needs only the picture size, the scale and the
    // viewport.
    QCOMPARE(View->ControlToBitmap({view.x(), view.y()}), (TPoint{bitmap.x(), bitmap.y()}));
  }

  void controlToBitmapUsesSinglePrecisionReciprocal() {
    // At scale 10^-0.54 the single-precision reciprocal times 475 is just below 1647.
    View->Bitmap.SetSize(2000, 2000);
    // The scaled picture, about 577 pixels a side, is larger than the view, so it starts at 0 and
    // no centring offset enters the sum.
    View->SetScale(float(std::pow(10.0, -0.54)));
    View->BitmapChanged();
    // The exact product, 475 * 10^0.54, is slightly above 1647 and would be cut to 1647. Getting
    // 1646 shows that the reciprocal is held as a float; a change to double would shift this
    // pixel.
    QCOMPARE(View->ControlToBitmap({475, 475}), (TPoint{1646, 1646}));
  }

  void scaleIsClampedAndEqualValueDoesNothing() {
    View->SetScale(0.0f);
    // Zero is raised to the smallest scale, so code that divides by the scale never meets a zero.
    QCOMPARE(View->Scale(), 0.001f);
    RenderAll();
    const uint64_t before = View->RenderedPixels();
    View->SetScale(0.001f);
    // Gives a wrongly scheduled repaint the chance to run; without this the counter could not show
    // it.
    QCoreApplication::processEvents();
    QCOMPARE(View->RenderedPixels(), before);
  }

  void layersDrawInOrderOverThePicture() {
    View->Bitmap.SetSize(10, 10);
    View->Bitmap.Clear(Color32(255, 0, 0));
    View->Bitmap.DrawMode = TDrawMode::dmBlend;
    View->Bitmap.CombineMode = TCombineMode::cmMerge;
    View->SetScale(2);
    View->BitmapChanged();  // picture from (40, 30) to (60, 50)
    auto* draw = View->AddLayer<TBitmapLayer>();
    draw->Bitmap().SetSize(10, 10);
    draw->Bitmap().Clear(Color32(0, 0, 255));
    // Layer pixel (9, 9) covers view pixels (58, 48) to (59, 49), where the red picture must show
    // through.
    draw->Bitmap().SetPixel(9, 9, 0);  // transparent
    draw->Bitmap().DrawMode = TDrawMode::dmBlend;
    draw->Bitmap().MasterAlpha = 128;
    draw->Location = {0, 0, 10, 10};
    // Makes Location count in picture pixels, so at scale 2 the layer covers the picture exactly.
    draw->Scaled = true;
    // Added last, so it is painted last. Columns 38 and 39 lie left of the picture, 40 and 41 on
    // it.
    auto* box = View->AddLayer<TBoxLayer>(TRect{38, 30, 42, 31}, Color32(0, 255, 0));
    RenderAll();

    // Blue at master alpha 128 over red: red 255 * 127 / 255, blue 255 * 128 / 255.
    QCOMPARE(View->Buffer().Pixel(45, 35), Color32(127, 0, 128));
    QCOMPARE(View->Buffer().Pixel(59, 49), Color32(255, 0, 0));
    // The positioned layer paints in view pixels, on top of both, also outside the picture.
    QCOMPARE(View->Buffer().Pixel(38, 30), Color32(0, 255, 0));
    QCOMPARE(View->Buffer().Pixel(41, 30), Color32(0, 255, 0));
    QCOMPARE(View->Buffer().Pixel(41, 31), Color32(127, 0, 128));

    // Hidden layers stay in the view but must leave no trace after the next rendering: red returns
    // on the picture and background beside it.
    draw->SetVisible(false);
    box->SetVisible(false);
    RenderAll();
    QCOMPARE(View->Buffer().Pixel(45, 35), Color32(255, 0, 0));
    QCOMPARE(View->Buffer().Pixel(38, 30), kBack);
  }

  // The layer's combine mode counts where the picture under it is not opaque: merge weighs the
  // layer colour by Fa * 255 / Ra, blend by Fa alone.
  void layerCombineModeIsHonoured_data() {
    // With both alphas at 128 the result alpha is 128 + 128 - 128 * 128 / 255, about 192. Merge
    // then weighs blue by 128 * 255 / 192 = 170 and leaves 85 of red; blend weighs it by 128 and
    // leaves 127.
    QTest::addColumn<bool>("merge");
    QTest::addColumn<TColor32>("expected");
    QTest::newRow("merge") << true << Color32(85, 0, 170, 192);
    QTest::newRow("blend") << false << Color32(127, 0, 128, 192);
  }

  void layerCombineModeIsHonoured() {
    QFETCH(bool, merge);
    QFETCH(TColor32, expected);
    View->Bitmap.SetSize(4, 4);
    View->Bitmap.Clear(Color32(255, 0, 0, 128));  // copied with its alpha: opaque draw mode
    View->SetScale(3);
    View->BitmapChanged();
    auto* draw = View->AddLayer<TBitmapLayer>();
    draw->Bitmap().SetSize(4, 4);
    draw->Bitmap().Clear(Color32(0, 0, 255, 128));
    draw->Bitmap().DrawMode = TDrawMode::dmBlend;
    draw->Bitmap().CombineMode = merge ? TCombineMode::cmMerge : TCombineMode::cmBlend;
    draw->Location = {0, 0, 4, 4};
    draw->Scaled = true;
    RenderAll();
    const TRect shown = View->GetBitmapRect();
    QCOMPARE(View->Buffer().Pixel(shown.Left, shown.Top), expected);
    // Right and Bottom are exclusive, so the last covered pixel is one less. Checking two opposite
    // corners shows that the mode holds over the whole layer.
    QCOMPARE(View->Buffer().Pixel(shown.Right - 1, shown.Bottom - 1), expected);
  }

  void changedRectRendersOnlyThatRect() {
    // The picture has the size of the viewport at scale 1, so picture and view coordinates are the
    // same here.
    FillNumbered(View->Bitmap, 100, 80);
    View->BitmapChanged();
    RenderAll();
    // Change two pixels of the picture, report only the rectangle around one of them.
    View->Bitmap.SetPixel(15, 12, 0xFFFFFFFF);
    View->Bitmap.SetPixel(70, 60, 0xFFFFFFFF);
    const uint64_t before = View->RenderedPixels();
    View->Changed(TRect{10, 10, 20, 15});
    QCoreApplication::processEvents();
    // 10 columns by 5 rows. The difference is compared because the counter runs on from earlier
    // paints.
    QCOMPARE(View->RenderedPixels() - before, uint64_t(50));
    QCOMPARE(View->Buffer().Pixel(15, 12), 0xFFFFFFFFu);
    // The buffer keeps the old colour here although the bitmap has changed: whoever writes to the
    // bitmap has to report every area touched.
    QCOMPARE(View->Buffer().Pixel(70, 60), Numbered(70, 60));
  }

  // A rectangle of a layer's bitmap goes through Location to picture pixels, then to the view
  // pixels showing them; nothing for an empty rectangle.
  void bitmapAreaChangedRendersTheViewPixelsShowingIt() {
    FillNumbered(View->Bitmap, 20, 20);
    View->SetScale(2);
    View->BitmapChanged();  // 40 x 40 view pixels from (30, 20)
    auto* layer = View->AddLayer<TBitmapLayer>();
    layer->Bitmap().SetSize(10, 10);
    layer->Location = {0, 0, 20, 20};  // each layer pixel covers 2 x 2 picture pixels
    layer->Scaled = true;
    RenderAll();
    const uint64_t before = View->RenderedPixels();
    layer->BitmapAreaChanged(TRect{2, 3, 4, 5});  // picture (4, 6) to (8, 10): view (38, 32) to (46, 40)
    // Left equals Right, so this area is empty and must add nothing to the count below.
    layer->BitmapAreaChanged(TRect{5, 5, 5, 9});
    QCoreApplication::processEvents();
    // Only the 8 x 8 view pixels of the first call; rendering the full picture would have added
    // 1600.
    QCOMPARE(View->RenderedPixels() - before, uint64_t(8 * 8));
  }

  void changesWaitForEndUpdate() {
    RenderAll();
    const uint64_t before = View->RenderedPixels();
    View->BeginUpdate();
    View->Changed(TRect{0, 0, 4, 4});
    QCoreApplication::processEvents();
    // The event loop has run, yet the change is held back until the update block closes.
    QCOMPARE(View->RenderedPixels(), before);
    View->EndUpdate();
    QCoreApplication::processEvents();
    // The 4 x 4 rectangle reported inside the block is neither lost nor widened to the whole view.
    QCOMPARE(View->RenderedPixels() - before, uint64_t(16));
  }

  void customStageGetsBufferAndNumber() {
    // Turns the first stage into a custom one, so the view calls OnPaintStage with its index, 0,
    // instead of painting that stage itself.
    View->PaintStages[0].Kind = TPaintStageKind::psCustom;
    std::vector<int> stages;
    View->OnPaintStage = [&](TImgView32* sender, TBitmap32& buffer, int stage) {
      QCOMPARE(sender, View);
      QCOMPARE(buffer.Width(), 100);
      stages.push_back(stage);
      buffer.FillRectS(0, 0, 100, 1, 0xFFB0B0B0);
    };
    RenderAll();
    // One entry means that one rendering runs the stage once.
    QCOMPARE(stages, std::vector<int>{0});
    QCOMPARE(View->Buffer().Pixel(99, 0), 0xFFB0B0B0u);
  }

  void mouseEventsReportButtonShiftAndViewPoint() {
    std::vector<TMouseRecord> log;
    View->OnMouseDown = [&](TImgView32*, TMouseButton b, TShiftState s, int x, int y) {
      log.push_back({'d', b, s, x, y});
    };
    View->OnMouseMove = [&](TImgView32*, TShiftState s, int x, int y) {
      // The move callback has no button, so mbLeft only fills the field.
      log.push_back({'m', TMouseButton::mbLeft, s, x, y});
    };
    View->OnMouseUp = [&](TImgView32*, TMouseButton b, TShiftState s, int x, int y) {
      log.push_back({'u', b, s, x, y});
    };
    // Events go to the viewport, the child that receives mouse input in a Qt scroll area, so the
    // points are already view coordinates.
    QWidget* vp = View->viewport();

    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, QPoint(12, 7));
    QCOMPARE(log.size(), size_t(1));
    QCOMPARE(log[0].Kind, 'd');
    QVERIFY(log[0].Button == TMouseButton::mbLeft);
    // The button being pressed is itself part of the shift state.
    QCOMPARE(log[0].Shift, TShiftState(ssCtrl | ssLeft));
    QCOMPARE(log[0].X, 12);
    QCOMPARE(log[0].Y, 7);

    // Built by hand to hold two buttons at once; a move has no button of its own, only held ones.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 9), vp->mapToGlobal(QPointF(20, 9)), Qt::NoButton,
                     Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier);
    QApplication::sendEvent(vp, &move);
    QCOMPARE(log.back().Kind, 'm');
    QCOMPARE(log.back().Shift, TShiftState(ssShift | ssLeft | ssRight));
    QCOMPARE(log.back().X, 20);

    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(21, 9));
    QCOMPARE(log.back().Kind, 'u');
    // A released button is no longer counted as held, unlike a pressed one.
    QCOMPARE(log.back().Shift, TShiftState(0));

    // A double click arrives as press, release, double-click press, release.
    log.clear();
    QTest::mouseClick(vp, Qt::RightButton, Qt::NoModifier, QPoint(3, 4));
    QTest::mouseDClick(vp, Qt::RightButton, Qt::NoModifier, QPoint(3, 4));
    // Only presses are compared, since the double-click flag is expected on the second press.
    std::vector<TShiftState> downs;
    for (const TMouseRecord& r : log)
      if (r.Kind == 'd') {
        QVERIFY(r.Button == TMouseButton::mbRight);
        downs.push_back(r.Shift);
      }
    // The first press is a plain one, the second carries the double-click flag.
    QCOMPARE(downs, (std::vector<TShiftState>{ssRight, ssRight | ssDouble}));
  }

  void wheelGoesToHandlerOrParent() {
    int got = 0;
    bool use = false;
    View->OnMouseWheel = [&](TImgView32*, TShiftState, int delta, TPoint) {
      // Stored before the answer is given, so the test can tell that the handler ran even when it
      // declines the wheel.
      got = delta;
      return use;
    };
    auto turn = [&] {
      QWheelEvent wheel(QPointF(5, 5), View->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(View->viewport(), &wheel);
      // Qt passes a wheel event on to the parent widget when it is left unaccepted, so this flag
      // tells who gets to use it.
      return wheel.isAccepted();
    };
    // The handler is asked first and returns false, so the event must stay open for the parent.
    QVERIFY(!turn());
    QCOMPARE(got, 120);
    use = true;
    QVERIFY(turn());
  }
};

QTEST_MAIN(TestImgView32)
#include "tst_ImgView32.moc"
