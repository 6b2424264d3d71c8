// A graphics tablet's pen on the canvas, with synthetic tablet events on the offscreen platform:
// its pressure scales each spot's intensity or size (or nothing) as the setting says, checked
// against the plain painting reference; the eraser end restores the photograph as the right button
// does; the setting is kept in Kosmara.ini.
#include <QAction>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QtTest>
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
#include "support/SpotReference.h"
#include "support/ui/WindowFixture.h"

namespace {

const std::string kPalette =
    "[Global]\nKey=0\n"
    "[Rose]\nCategory=1\nColor=$004060D0\nCaption=R\nName=Rose\nAlpha=200\nWeight=2\n";
const TColor32 kRose = Color32(0xD0, 0x60, 0x40);

// Stored spot size 60 and intensity 70 at zoom 0: a painting radius of 30 bitmap pixels.
constexpr int kRadius = 30;

// The pen and its eraser end as a tablet driver announces them.
const QPointingDevice& Stylus(bool eraser) {
  static const QPointingDevice pen(
      "pen", 11, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
      QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  static const QPointingDevice rubber(
      "eraser", 12, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser,
      QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  return eraser ? rubber : pen;
}

// Sends one pen event to the canvas as the platform delivers it; true when the canvas used it
// (otherwise the platform would send it again as a mouse event).
bool Pen(QWidget* canvas, QEvent::Type type, QPoint p, double pressure, bool eraser = false,
         Qt::MouseButtons held = Qt::LeftButton) {
  const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::MouseButtons() : held;
  QTabletEvent e(type, &Stylus(eraser), QPointF(p), QPointF(canvas->mapToGlobal(p)), pressure, 0, 0, 0, 0, 0,
                 Qt::NoModifier, button, buttons);
  e.setAccepted(false);
  QApplication::sendEvent(canvas, &e);
  return e.isAccepted();
}

// A pen stroke: down at the first point, moves to the others, up at the last.
void PenStroke(QWidget* canvas, const std::vector<QPoint>& points, double pressure, bool eraser = false) {
  Pen(canvas, QEvent::TabletPress, points.front(), pressure, eraser);
  for (size_t i = 1; i < points.size(); ++i) Pen(canvas, QEvent::TabletMove, points[i], pressure, eraser);
  Pen(canvas, QEvent::TabletRelease, points.back(), 0, eraser);
}

}  // namespace

class TestPen : public QObject, TWindowFixture {
  Q_OBJECT

  TFormMain* f = nullptr;
  std::string picture;

  void Show() {
    f = Start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
  }

  // The sample portrait at 1024 x 768, zoom 0, the rose product at spot size 60, intensity 70.
  void Open() {
    Show();
    QVERIFY(OpenPicture(picture));
    ChooseProduct(0, 0);
    QCOMPARE(Slider(f, "GaugeBarSpotSize")->Position(), 60);
    QCOMPARE(f->Brush().Intensities[0], 70);
  }

  QWidget* Canvas() const { return View(f)->viewport(); }

  // The reference's spots at the bitmap points under view points (zoom 0, picture larger than
  // the view: no offset).
  TBitmap32 Spots(const TBitmap32& before, const std::vector<QPoint>& points, bool paint, double intensity,
                  int radius) {
    TBitmap32 expected = before;
    TGlossMatrix marks(before.Width(), before.Height());
    for (const QPoint& c : points) {
      TSpotParams p;
      p.Center = View(f)->ControlToBitmap(TPoint{c.x(), c.y()});
      p.Radius = radius;
      p.Paint = paint;
      p.Color = kRose;
      p.SpotAlpha = 200;
      p.Weight = 2;
      p.Intensity = intensity;
      ReferencePaintSpot(p, expected, f->Document().Bmp32ORIG, marks);
    }
    return expected;
  }

 private slots:
  void init() { picture = SetUpPortrait(kPalette); }
  void cleanup() {
    const bool quiet = services->Messages.empty();
    TearDown();
    f = nullptr;
    QVERIFY(quiet);
  }

  void pressureShapesEachSpotAsTheSettingSays_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<double>("pressure");
    QTest::addColumn<double>("intensity");
    QTest::addColumn<int>("radius");
    QTest::newRow("intensity, half pressed") << "Intensity" << 0.5 << 0.35 << kRadius;
    // 70 * 0.27 = 18.9 hundredths, rounded to 19.
    QTest::newRow("intensity, lightly") << "Intensity" << 0.27 << 0.19 << kRadius;
    QTest::newRow("intensity, fully pressed") << "Intensity" << 1.0 << 0.7 << kRadius;
    QTest::newRow("size, half pressed") << "Size" << 0.5 << 0.7 << kRadius / 2;
    QTest::newRow("size, lightly") << "Size" << 0.1 << 0.7 << 3;
    QTest::newRow("off") << "Off" << 0.3 << 0.7 << kRadius;
  }

  void pressureShapesEachSpotAsTheSettingSays() {
    QFETCH(QString, setting);
    QFETCH(double, pressure);
    QFETCH(double, intensity);
    QFETCH(int, radius);
    folder->Write("Kosmara.ini",
                  "[Spot]\nSpotSize0=60\nIntensity0=70\n[Pen]\nPressure=" + setting.toStdString() + "\n");
    Open();
    const std::vector<QPoint> points{{430, 212}, {441, 216}, {452, 219}};
    const TBitmap32 expected = Spots(DrawingLayer(f)->Bitmap(), points, true, intensity, radius);
    PenStroke(Canvas(), points, pressure);
    VERIFY_SAME_BITMAP(expected, DrawingLayer(f)->Bitmap());
    // The stroke is one step with the product recorded, as a mouse stroke is.
    QCOMPARE(f->Document().EditCount(), uint16_t(1));
    QCOMPARE(f->Document().HistoryRecord.size(), size_t(1));
    QCOMPARE(f->Document().HistoryRecord[0].Caption, std::string("Rose"));
    // The next mouse stroke paints at the full setting again.
    const TBitmap32 mouse = Spots(DrawingLayer(f)->Bitmap(), {{300, 300}}, true, 0.7, kRadius);
    QTest::mouseClick(Canvas(), Qt::LeftButton, {}, QPoint(300, 300));
    VERIFY_SAME_BITMAP(mouse, DrawingLayer(f)->Bitmap());
  }

  void eraserEndRestoresThePhotographAsTheRightButtonDoes() {
    Open();
    const std::vector<QPoint> points{{430, 212}, {452, 219}};
    PenStroke(Canvas(), points, 1.0);
    Slider(f, "GaugeBarSpotIntensity")->SetPosition(80);
    // Half pressed at the slider's 80: the photograph comes back at intensity 40.
    const TBitmap32 expected = Spots(DrawingLayer(f)->Bitmap(), points, false, 0.4, kRadius);
    PenStroke(Canvas(), points, 0.5, true);
    VERIFY_SAME_BITMAP(expected, DrawingLayer(f)->Bitmap());
    QCOMPARE(f->Document().EditCount(), uint16_t(2));
    QCOMPARE(f->Document().HistoryRecord.size(), size_t(2));
    QCOMPARE(f->Document().HistoryRecord[1].Caption, std::string());  // a restoring step lays no product
  }

  void undoDuringAnEraserStrokeRecordsNoProduct() {
    Open();
    PenStroke(Canvas(), {{430, 212}}, 1.0);
    Pen(Canvas(), QEvent::TabletPress, QPoint(430, 212), 1.0, true);
    f->ActionUndoExecute();  // ends the held stroke first
    QCOMPARE(f->Document().EditMaxCount(), uint16_t(2));
    QCOMPARE(f->Document().EditCount(), uint16_t(1));
    QCOMPARE(f->Document().HistoryRecord.size(), size_t(2));
    QCOMPARE(f->Document().HistoryRecord[1].Caption, std::string());
    Pen(Canvas(), QEvent::TabletRelease, QPoint(430, 212), 0, true);
    QCOMPARE(f->Document().EditMaxCount(), uint16_t(2));  // the release makes no further step
  }

  void hoveringPenMovesTheOutlineOnly() {
    Open();
    const TBitmap32 before = DrawingLayer(f)->Bitmap();
    QVERIFY(Pen(Canvas(), QEvent::TabletMove, QPoint(200, 150), 0, false, Qt::NoButton));
    QCOMPARE(Outline(f)->Center(), (TPoint{200, 150}));
    VERIFY_SAME_BITMAP(before, DrawingLayer(f)->Bitmap());
    QCOMPARE(f->Document().EditMaxCount(), uint16_t(0));
  }

  // Without a picture the canvas leaves the pen to the platform, which makes mouse events of it.
  void withoutAPictureThePenIsLeftToThePlatform() {
    Show();
    QVERIFY(!Pen(Canvas(), QEvent::TabletPress, QPoint(200, 150), 1.0));
  }

  void settingIsChosenInTheMenuAndKept() {
    Show();
    QVERIFY(Action(f, "ActionPressureIntensity")->isChecked());  // the default
    Action(f, "ActionPressureSize")->trigger();
    QCOMPARE(f->PenPressureMode(), TPenPressure::Size);
    QVERIFY(Action(f, "ActionPressureSize")->isChecked() &&
            !Action(f, "ActionPressureIntensity")->isChecked());
    QCOMPARE(TIniFile(folder->File("Kosmara.ini")).ReadString("Pen", "Pressure", ""), std::string("Size"));
    f->close();
    Show();
    QCOMPARE(f->PenPressureMode(), TPenPressure::Size);
    QVERIFY(Action(f, "ActionPressureSize")->isChecked());
  }
};

QTEST_MAIN(TestPen)
#include "tst_Pen.moc"
