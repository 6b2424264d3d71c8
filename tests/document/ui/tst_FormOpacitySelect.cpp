// The comparison window on the offscreen platform: controls, the two ends, the animation and
// closing.
#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <vector>

#include "document/ui/FormOpacitySelect.h"
#include "platform/widgets/GaugeBar.h"

// Qt Test runs each private slot except init() as a test of its own and calls init() before each
// one. Every test builds its own window, so the list of reported values is the state they share,
// and init() empties it.
class TestFormOpacitySelect : public QObject {
  Q_OBJECT

  // Every opacity the window reports, in order.
  std::vector<int> reported;

  // Call this after any preparation that should not be counted, since changes are collected from
  // here on. The callback captures the test object, which outlives the windows the tests create
  // locally.
  void Record(TFormOpacitySelect& form) {
    form.OnOpacityChange = [this](uint8_t a) { reported.push_back(a); };
  }

 private slots:
  void init() { reported.clear(); }

  void controlsAsDesigned() {
    TFormOpacitySelect form;
    QCOMPARE(form.windowTitle(), QString("Compare before and after"));
    QCOMPARE(form.size(), QSize(220, 120));
    QVERIFY(form.windowFlags().testFlag(Qt::Tool));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(form.GaugeBarOpacity->geometry(), QRect(21, 27, 175, 16));
    QCOMPARE(form.GaugeBarOpacity->Min(), 1);
    QCOMPARE(form.GaugeBarOpacity->Max(), 255);
    QCOMPARE(form.Opacity(), uint8_t(255));
    QCOMPARE(form.Bevel1->geometry(), QRect(8, 12, 201, 78));
    QCOMPARE(form.SpeedButtonOrig->geometry(), QRect(21, 55, 65, 22));
    QCOMPARE(form.SpeedButtonOrig->text(), QString("Original"));
    QCOMPARE(form.ImageArrows->geometry(), QRect(92, 61, 33, 14));
    QCOMPARE(form.SpeedButtonEdit->geometry(), QRect(131, 55, 65, 22));
    QCOMPARE(form.SpeedButtonEdit->text(), QString("Current"));
    QCOMPARE(form.CheckBoxAnimate->geometry(), QRect(8, 96, 172, 17));
    QCOMPARE(form.CheckBoxAnimate->text(), QString("Play animation"));
    QVERIFY(!form.CheckBoxAnimate->isChecked());
    QCOMPARE(form.TimerAnimation->interval(), 50);
    QVERIFY(!form.TimerAnimation->isActive());
    // The window opens at the top of the range, 255, so the first run has to go down.
    QCOMPARE(form.AnimationDirectionSign(), -1);
  }

  void buttonsJumpToTheEnds() {
    TFormOpacitySelect form;
    Record(form);
    QTest::mouseClick(form.SpeedButtonOrig, Qt::LeftButton);
    QCOMPARE(form.Opacity(), uint8_t(1));
    QTest::mouseClick(form.SpeedButtonEdit, Qt::LeftButton);
    QCOMPARE(form.Opacity(), uint8_t(255));
    QTest::mouseClick(form.SpeedButtonEdit, Qt::LeftButton);  // already there: nothing to report
    QCOMPARE(reported, (std::vector<int>{1, 255}));
  }

  // One full cycle is 52 steps. Down: 245 to 5 in tens is 25 values, then 1 makes 26. Up: 11 to
  // 251 is 25 values, then 255 makes 26. Steps of 10 from 5 and from 251 would leave the range and
  // are clamped.
  void animationSweepsDownAndUpAgain() {
    TFormOpacitySelect form;
    int sign = -1;
    // Binds the window to the caller's variable: the checks below read the turned direction from
    // sign itself, 1 after the way down and -1 after the way up.
    form.BindAnimationDirection(sign);
    Record(form);
    std::vector<int> expected;
    for (int p = 245; p >= 5; p -= 10) expected.push_back(p);
    expected.push_back(1);
    for (int p = 11; p <= 251; p += 10) expected.push_back(p);
    expected.push_back(255);
    QCOMPARE(expected.size(), size_t(52));

    // Calls the timer's handler directly, so the sequence doesn't depend on the clock or on a
    // running timer.
    for (int i = 0; i < 26; ++i) form.TimerAnimationTimer();
    QCOMPARE(form.Opacity(), uint8_t(1));
    QCOMPARE(sign, 1);
    for (int i = 0; i < 26; ++i) form.TimerAnimationTimer();
    QCOMPARE(reported, expected);
    QCOMPARE(sign, -1);
  }

  void animationGoesOnFromTheUsersPosition() {
    TFormOpacitySelect form;
    int sign = 1;  // left by an earlier run
    form.BindAnimationDirection(sign);
    // Moved before Record is called, so 100 itself is missing from the reported values.
    form.GaugeBarOpacity->SetPosition(100);
    Record(form);
    form.TimerAnimationTimer();
    form.TimerAnimationTimer();
    QCOMPARE(reported, (std::vector<int>{110, 120}));
  }

  // The one test that lets the real timer step the slider: QTRY_VERIFY keeps the event loop
  // running until the first step has been taken or its time limit has passed.
  void tickRunsTheTimer() {
    TFormOpacitySelect form;
    QTest::mouseClick(form.CheckBoxAnimate, Qt::LeftButton);
    QVERIFY(form.CheckBoxAnimate->isChecked());
    QVERIFY(form.TimerAnimation->isActive());
    QTRY_VERIFY(form.Opacity() < 255);  // the timer steps the slider
    QTest::mouseClick(form.CheckBoxAnimate, Qt::LeftButton);
    QVERIFY(!form.TimerAnimation->isActive());
  }

  void closingHidesStopsTheAnimationAndShowsTheResult() {
    TFormOpacitySelect form;
    Record(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.CheckBoxAnimate->setChecked(true);
    // Moves the slider away from the top, so that the 255 expected after closing must come from
    // closing itself.
    form.GaugeBarOpacity->SetPosition(40);
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QVERIFY(!form.CheckBoxAnimate->isChecked());
    QVERIFY(!form.TimerAnimation->isActive());
    QCOMPARE(form.Opacity(), uint8_t(255));
    QCOMPARE(reported.back(), 255);

    form.show();  // shown again, with the state it was closed with
    QVERIFY(form.isVisible());
    QCOMPARE(form.Opacity(), uint8_t(255));
  }
};

QTEST_MAIN(TestFormOpacitySelect)
#include "tst_FormOpacitySelect.moc"
