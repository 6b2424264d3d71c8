/*
 * Checks that ActionIcon draws every icon in four sizes, keeps them distinguishable, returns the
 * same icon on repeated calls and refuses values outside the enumeration. The tests walk the
 * enumeration by number up to kIconCount and mostly compare the images that Picture renders. They
 * need no set order.
 */
#include <QImage>
#include <QtTest>
#include <stdexcept>

#include "app/ActionIcons.h"

namespace {

// Holds only while ProgramIcon is the last enumerator; one added after it would go untested and
// break unknownIconIsRejected.
constexpr int kIconCount = static_cast<int>(TActionIcon::ProgramIcon) + 1;

// One fixed pixel format lets images be compared directly and alpha be read per pixel.
QImage Picture(TActionIcon which, int size) {
  return ActionIcon(which).pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class TestActionIcons : public QObject {
  Q_OBJECT

 private slots:
  void everyIconHasFourDrawnSizes() {
    for (int i = 0; i < kIconCount; ++i) {
      const auto which = static_cast<TActionIcon>(i);
      QList<QSize> sizes = ActionIcon(which).availableSizes();
      std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
      QCOMPARE(sizes, (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}}));
      for (int size : {16, 24, 32, 48}) {
        const QImage image = Picture(which, size);
        QCOMPARE(image.size(), QSize(size, size));
        int covered = 0;
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x) covered += qAlpha(image.pixel(x, y)) == 255;
        // At least a tenth must be fully opaque: 25 of 256 pixels at size 16, 230 of 2304 at 48.
        QVERIFY2(covered >= size * size / 10, qPrintable(QString("icon %1 at %2 px").arg(i).arg(size)));
      }
    }
  }

  void iconsDifferFromEachOther() {
    for (int size : {16, 24}) {
      for (int i = 0; i < kIconCount; ++i)
        for (int j = i + 1; j < kIconCount; ++j)
          QVERIFY2(Picture(static_cast<TActionIcon>(i), size) != Picture(static_cast<TActionIcon>(j), size),
                   qPrintable(QString("icons %1 and %2 at %3 px").arg(i).arg(j).arg(size)));
    }
  }

  void iconsAreBuiltOnce() {
    // Copies of one QIcon share a cacheKey, while an icon built anew gets another.
    QCOMPARE(ActionIcon(TActionIcon::Undo).cacheKey(), ActionIcon(TActionIcon::Undo).cacheKey());
  }

  void unknownIconIsRejected() {
    // kIconCount is the first value past the enumeration.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ActionIcon(static_cast<TActionIcon>(kIconCount)));
  }
};

QTEST_MAIN(TestActionIcons)
#include "tst_ActionIcons.moc"
