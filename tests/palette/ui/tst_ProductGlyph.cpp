/*
 * Checks MakeProductGlyph under Qt Test: colour fill, a caption in one solid colour, its position,
 * the free top row and system colours. The caption test runs once for each row of its _data
 * function.
 */
#include <QtTest>
#include <algorithm>

#include "palette/ui/ProductGlyph.h"

class TestProductGlyph : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs this with the slot of the same name without _data. Column names and types must
  // match the QFETCH lines there.
  void colourFillAndTwoColourCaption_data() {
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRgb>("text");
    QTest::newRow("Rose") << 0x00FFFFFF << "Rose" << qRgb(0, 0, 0);
    QTest::newRow("L12") << 0x007F7F7F << "L12" << qRgb(255, 255, 255);
    QTest::newRow("Red") << 0x000000FF << "Red" << qRgb(255, 255, 255);
    QTest::newRow("Gold") << 0x0080FFFF << "Gold" << qRgb(0, 0, 0);
    QTest::newRow("WWWWWW") << 0x00402010 << "WWWWWW" << qRgb(255, 255, 255);
  }

  void colourFillAndTwoColourCaption() {
    QFETCH(int, color);
    QFETCH(QString, caption);
    QFETCH(QRgb, text);
    const QImage glyph = MakeProductGlyph(color, caption);
    QCOMPARE(glyph.size(), QSize(32, 16));
    const QRgb fill = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    QCOMPARE(glyph.pixel(0, 0), fill);
    QCOMPARE(glyph.pixel(1, 1), fill);
    // inkRight keeps -1 if no pixel differs from the fill, which the check after the loop relies
    // on.
    int inkLeft = 32, inkRight = -1, inkTop = 16;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        const QRgb p = glyph.pixel(x, y);
        if (p == fill) continue;
        // QFAIL returns from the slot, so the first pixel of a third colour ends this row with its
        // position and hexadecimal value.
        if (p != text) QFAIL(qPrintable(QString("pixel (%1, %2) is %3").arg(x).arg(y).arg(p, 8, 16)));
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
        inkTop = std::min(inkTop, y);
      }
    QVERIFY2(inkRight >= 0, "no caption drawn");
    QVERIFY(inkTop >= 1);
    // Centred on the glyph: the margins differ by side bearings only.
    QVERIFY2(std::abs(inkLeft - (31 - inkRight)) <= 3,
             qPrintable(QString("ink %1..%2").arg(inkLeft).arg(inkRight)));
  }

  void rowZeroStaysProductColourUnderTallMarks() {
    const QImage glyph = MakeProductGlyph(0x00FFFFFF, QString::fromUtf8("ÅÉÎ|"));
    for (int x = 0; x < 32; ++x) QCOMPARE(glyph.pixel(x, 0), qRgb(255, 255, 255));
  }

  // The high bit marks an index into the system colours. Read as plain bytes the value would give
  // a fill of (0x0F, 0, 0).
  void systemColourIsResolved() {
    const QImage glyph = MakeProductGlyph(TColor(0x8000000F), "Face");  // button face
    QCOMPARE(glyph.pixel(0, 0), qRgb(0xF0, 0xF0, 0xF0));
  }
};

// Supplies main with the application object that drawing text needs. The moc file is included
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestProductGlyph)
#include "tst_ProductGlyph.moc"
