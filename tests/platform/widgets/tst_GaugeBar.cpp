/*
 * Checks the value rules, events, input and greyed look of TGaugeBar on a shown widget. Qt Test
 * calls init before and cleanup after every test function, so each one starts with a new bar of 0
 * to 100 and an empty Changes list. Input or setters move the position, OnChange appends the new
 * value to Changes, and the tests compare that list to prove both the values and the number of
 * events.
 */
#include <QtTest>
#include <vector>

#include "platform/widgets/GaugeBar.h"

class TestGaugeBar : public QObject {
  Q_OBJECT

  TGaugeBar* Bar = nullptr;
  // Positions in the order OnChange reported them; a call that changes nothing must leave no
  // entry.
  std::vector<int> Changes;

 private slots:
  void init() {
    Bar = new TGaugeBar();
    // A width of 121 leaves 109 pixels of travel for the 12-pixel handle, which the mouse test
    // counts on.
    Bar->resize(121, 16);
    Bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(Bar));
    Changes.clear();
    Bar->OnChange = [this](TGaugeBar* sender) { Changes.push_back(sender->Position()); };
  }
  void cleanup() { delete Bar; }

  void defaults() {
    QCOMPARE(Bar->Min(), 0);
    QCOMPARE(Bar->Max(), 100);
    QCOMPARE(Bar->cursor().shape(), Qt::PointingHandCursor);
  }

  void positionIsClampedAndChangesFireOnce() {
    Bar->SetMin(-80);
    Bar->SetMax(80);
    Bar->SetPosition(75);
    Bar->SetPosition(75);   // same value: no event
    Bar->SetPosition(200);  // clamped to 80
    Bar->SetPosition(90);   // clamped to 80 again: no event
    Bar->SetPosition(-81);
    // Six calls give three events: the repeated 75 and the second value clamped to 80 are silent,
    // and -81 becomes -80.
    QCOMPARE(Changes, (std::vector<int>{75, 80, -80}));
    Bar->SetMin(5);  // raises the position with the minimum
    QCOMPARE(Bar->Position(), 5);
    QCOMPARE(Changes.back(), 5);
  }

  // The quiet setter runs no handler, but what shows the position hears of every change.
  void quietSetterClampsWithoutEvent() {
    Bar->SetMin(5);
    Bar->SetMax(300);
    // Raising the minimum can move the position and run the handler, so the log is emptied only
    // after the range is set.
    Changes.clear();
    QSignalSpy shown(Bar, &TGaugeBar::PositionChanged);
    Bar->SetPositionQuietly(4);
    QCOMPARE(Bar->Position(), 5);
    Bar->SetPositionQuietly(1000);
    QCOMPARE(Bar->Position(), 300);
    Bar->SetPositionQuietly(300);  // no change
    QVERIFY(Changes.empty());
    Bar->SetPosition(100);  // the handler is still attached
    QCOMPARE(Changes, (std::vector<int>{100}));
    // Of the four calls only two change the position: 4 is clamped to the 5 already there, 1000
    // becomes 300, the second 300 changes nothing, and 100 is new.
    QCOMPARE(shown.count(), 2);
    QCOMPARE(shown.takeFirst().at(0).toInt(), 300);
    QCOMPARE(shown.takeFirst().at(0).toInt(), 100);
  }

  void keysAndWheelStep() {
    Bar->SetPosition(50);
    Bar->SmallChange = 1;
    Bar->LargeChange = 10;
    Changes.clear();
    QTest::keyClick(Bar, Qt::Key_Right);
    QTest::keyClick(Bar, Qt::Key_Left);
    QTest::keyClick(Bar, Qt::Key_Left);
    QTest::keyClick(Bar, Qt::Key_PageUp);
    QTest::keyClick(Bar, Qt::Key_PageDown);
    QTest::keyClick(Bar, Qt::Key_End);
    QTest::keyClick(Bar, Qt::Key_Right);  // already at Max: no event
    // Arrows step by SmallChange and the page keys by LargeChange, with Page Up raising the value:
    // 50, 51, 50, 49, 59, 49, then End jumps to 100.
    QCOMPARE(Changes, (std::vector<int>{51, 50, 49, 59, 49, 100}));

    // A delta of -240 is two notches of 120, each worth one SmallChange, so 100 becomes 98.
    QWheelEvent down(QPointF(5, 5), Bar->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -240), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Bar, &down);
    QCOMPARE(Bar->Position(), 98);
  }

  void mouseOnTrackAndHandle() {
    Bar->LargeChange = 10;
    Bar->SetPosition(50);
    // A click on the track moves by one LargeChange towards the pointer and does not jump to it.
    QTest::mouseClick(Bar, Qt::LeftButton, Qt::NoModifier, QPoint(3, 8));  // left of the handle
    QCOMPARE(Bar->Position(), 40);
    QTest::mouseClick(Bar, Qt::LeftButton, Qt::NoModifier, QPoint(118, 8));  // right of it
    QCOMPARE(Bar->Position(), 50);

    // Handle 12 wide: at 50 of 0..100 it starts at x 55 of 109 pixels of travel.
    QTest::mousePress(Bar, Qt::LeftButton, Qt::NoModifier, QPoint(60, 8));
    // Built by hand to carry the held left button, which marks the move as a drag. X 500 is far
    // outside the bar, so the position must stop at Max.
    QMouseEvent drag(QEvent::MouseMove, QPointF(500, 8), Bar->mapToGlobal(QPointF(500, 8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Bar, &drag);
    QCOMPARE(Bar->Position(), 100);
    QMouseEvent back(QEvent::MouseMove, QPointF(5, 8), Bar->mapToGlobal(QPointF(5, 8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Bar, &back);
    // The press at x 60 took hold 5 pixels into the handle. With the pointer at x 5 the handle
    // therefore starts at 0, which is position 0.
    QCOMPARE(Bar->Position(), 0);
  }

  void disabledIgnoresInputAndLooksGreyed() {
    Bar->SetPosition(50);
    // Taken at the same position as the later picture, so a moved handle cannot account for the
    // difference.
    const QImage enabled = Bar->grab().toImage();
    Bar->setEnabled(false);
    Changes.clear();
    QTest::keyClick(Bar, Qt::Key_Right);
    QTest::mouseClick(Bar, Qt::LeftButton, Qt::NoModifier, QPoint(3, 8));
    QVERIFY(Changes.empty());
    QVERIFY(Bar->grab().toImage() != enabled);
  }
};

QTEST_MAIN(TestGaugeBar)
#include "tst_GaugeBar.moc"
