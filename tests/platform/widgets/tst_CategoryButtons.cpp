/*
 * Drives a real, shown TCategoryButtons with synthetic mouse, wheel and tool-tip events and checks
 * what it lays out, selects, reports and paints; a last test covers TImageList by itself. Most
 * tests build a TFixture, ask the list for an ItemRect or HeaderRect, send a click to its centre
 * and then compare the handler's records with the list's own state. The records live in the
 * fixture or in locals of the test, so nothing carries over from one test to the next. The list
 * must have its width before WindowRuleHeight is called, because the rule divides by it.
 */
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <cmath>

#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/ImageList.h"

using TItemRef = TCategoryButtons::TItemRef;

namespace {

// Leaves room for five 40-pixel buttons (200 pixels) and a 33-pixel gap, which the click test uses
// as empty space.
constexpr int kListWidth = 233;

// Height the main window gives a category: trunc((items * 40 + 8) / width + 1) rows of 25
// under a 25-pixel header, or the header alone when collapsed.
int WindowRuleHeight(const TCategoryButtons& list) {
  // For 20 items at width 233: 808 / 233 + 1 is 4.47, cut to 4 rows, so 4 * 25 + 25 = 125. An
  // empty category still gets one row, as 8 / 233 + 1 is cut to 1, which makes 50.
  int total = 0;
  for (int i = 0; i < list.CategoryCount(); ++i) {
    const TButtonCategory* c = list.Category(i);
    total += c->Collapsed()
                 ? 25
                 : static_cast<int>(std::trunc((c->ItemCount() * 40 + 8.0) / list.width() + 1.0)) * 25 + 25;
  }
  return total;
}

// The size must match the 32 x 16 the image lists here are made with, because Add throws
// invalid_argument for a picture of another size.
QImage SolidGlyph(QRgb color) {
  QImage image(32, 16, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

}  // namespace

class TestCategoryButtons : public QObject {
  Q_OBJECT

 private:
  // 100 products in 5 categories of 20, in a list sized the way the main window sizes it.
  struct TFixture {
    // Declared before List, so it is built first and destroyed last: the list is given this
    // object's address and must not outlive it.
    TImageList Images{32, 16};
    TCategoryButtons List;
    int Clicks = 0;
    // Copy of the selection taken while the click handler runs. It shows that the list selects
    // before it calls the handler, which a check after the click could not tell.
    TItemRef SelectedInHandler;
    // Category indexes in the order in which OnCategoryCollapse reported them, for expanding as
    // well as for collapsing.
    std::vector<int> Collapses;

    TFixture() {
      Images.Add(SolidGlyph(qRgb(255, 0, 0)));
      List.SetImages(&Images);
      for (int c = 0; c < 5; ++c) {
        List.AddCategory(QStringLiteral("Category %1").arg(c));
        for (int i = 0; i < 20; ++i)
          List.AddItem(c, QStringLiteral("P%1").arg(i), QStringLiteral("Product %1").arg(i), 0,
                       [this](TCategoryButtons* sender) {
                         // The handler captures this, so the fixture has to stay where it was
                         // built for as long as the list can call back.
                         ++Clicks;
                         SelectedInHandler = sender->SelectedItem();
                       });
      }
      List.OnCategoryCollapse = [this](TCategoryButtons*, int category) { Collapses.push_back(category); };
      // The first resize only sets the width; its height of 10 is a placeholder. WindowRuleHeight
      // reads width(), so the final height can be worked out only after this.
      List.resize(kListWidth, 10);
      List.resize(kListWidth, WindowRuleHeight(List));
      List.show();
      QVERIFY(QTest::qWaitForWindowExposed(&List));
    }
  };

 private slots:
  void HundredProductsFitTheWindowsHeightRule() {
    TFixture f;
    QCOMPARE(f.List.height(), 625);  // 5 x (4 rows x 25 + 25)
    QCOMPARE(f.List.ContentHeight(), 625);
    // The first button sits right under its 25-pixel header, so the items of category 0 start at y
    // 25.
    QCOMPARE(f.List.ItemRect(0, 0), QRect(0, 25, 40, 25));
    // Index 6 is row 1, column 1 (6 = 1 * 5 + 1), hence x 40 and y 25 + 25.
    QCOMPARE(f.List.ItemRect(0, 6), QRect(40, 50, 40, 25));  // 5 buttons a row
    QCOMPARE(f.List.HeaderRect(4), QRect(0, 500, kListWidth, 25));
    // Index 19 is row 3, column 4: x is 4 * 40 and y is 500 + 25 + 3 * 25.
    QCOMPARE(f.List.ItemRect(4, 19), QRect(160, 600, 40, 25));
    // Content exactly as high as the list must not bring up the scroll bar, which would take width
    // away from the buttons.
    QVERIFY(!f.List.findChild<QScrollBar*>()->isVisible());
  }

  void ContentNeverExceedsTheWindowsRule_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("items");
    // The rule gives 208 / 233 + 1, cut to 1 row, which five buttons just fill.
    QTest::newRow("5 items at 233") << 233 << 5;
    QTest::newRow("6 items at 233") << 233 << 6;
    // Six buttons take 240 of the 245 pixels, so 12 items need two full rows. The rule gives 488 /
    // 245 + 1 = 2.99, cut to 2, so there is no spare row to hide a layout that wraps too early.
    QTest::newRow("12 items at 245") << 245 << 12;
    QTest::newRow("empty category") << 233 << 0;
    // No whole button fits in 30 pixels. The rule allows 128 / 30 + 1, cut to 5 rows, so one
    // button a row stays within it.
    QTest::newRow("narrower than a button") << 30 << 3;
  }
  void ContentNeverExceedsTheWindowsRule() {
    QFETCH(int, width);
    QFETCH(int, items);
    TCategoryButtons list;
    list.AddCategory();
    for (int i = 0; i < items; ++i) list.AddItem(0, "x", "", -1);
    list.resize(width, 1000);
    // The comparison is "at most", since the rule may reserve more rows than the buttons fill.
    QVERIFY2(list.ContentHeight() <= WindowRuleHeight(list),
             qPrintable(QString::number(list.ContentHeight())));
  }

  void ClickSelectsThenRunsTheHandler() {
    TFixture f;
    QTest::mouseClick(&f.List, Qt::LeftButton, {}, f.List.ItemRect(3, 12).center());
    QCOMPARE(f.Clicks, 1);
    // Read inside the handler, so the selection was already in place when the handler ran.
    QCOMPARE(f.SelectedInHandler, (TItemRef{3, 12}));
    QCOMPARE(f.List.SelectedItem(), (TItemRef{3, 12}));
    // Press on one button, release on another: no click.
    QTest::mousePress(&f.List, Qt::LeftButton, {}, f.List.ItemRect(1, 0).center());
    QTest::mouseRelease(&f.List, Qt::LeftButton, {}, f.List.ItemRect(1, 1).center());
    // Right button and the empty space after the last button of a row do nothing.
    QTest::mouseClick(&f.List, Qt::RightButton, {}, f.List.ItemRect(2, 0).center());
    // The fifth button ends at x 200, so x 220 lies in a button row but on no button.
    QTest::mouseClick(&f.List, Qt::LeftButton, {}, QPoint(220, f.List.ItemRect(2, 0).center().y()));
    // Both checks look back over the three gestures above: none of them may add a click or move
    // the selection.
    QCOMPARE(f.Clicks, 1);
    QCOMPARE(f.List.SelectedItem(), (TItemRef{3, 12}));
  }

  // A caption cut short on its button can be read whole in the tool tip, above the hint; a
  // caption that fits leaves the tool tip to the hint.
  void CutCaptionIsReadInTheToolTip() {
    TCategoryButtons list;
    list.AddCategory("Lips");
    list.AddItem(0, "Crimson Velvet", "Velvet Matte Lipstick Crimson", -1);
    list.AddItem(0, "Red", "Satin Lipstick Red", -1);
    list.AddItem(0, "Crimson Velvet", "", -1);
    list.resize(kListWidth, 100);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Guards the test's own premise: were this caption to fit, the tool-tip checks below would no
    // longer cover the cut case.
    QVERIFY(TCategoryButtons::ShownCaption("Crimson Velvet") != "Crimson Velvet");
    QCOMPARE(TCategoryButtons::ShownCaption("Red"), QString("Red"));
    QCOMPARE(list.ItemToolTip(0, 0), QString("Crimson Velvet\nVelvet Matte Lipstick Crimson"));
    QCOMPARE(list.ItemToolTip(0, 1), QString("Satin Lipstick Red"));
    // With an empty hint the caption stands alone, without a trailing line break.
    QCOMPARE(list.ItemToolTip(0, 2), QString("Crimson Velvet"));
    // Shown so when the pointer rests on the button.
    const QPoint pos = list.ItemRect(0, 0).center();
    QHelpEvent help(QEvent::ToolTip, pos, list.mapToGlobal(pos));
    QApplication::sendEvent(&list, &help);
    // The tip may need a moment to appear, so this polls instead of checking once.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString("Crimson Velvet\nVelvet Matte Lipstick Crimson"));
    QToolTip::hideText();
  }

  void HeaderClickTogglesCollapseAndReports() {
    TFixture f;
    QTest::mouseClick(&f.List, Qt::LeftButton, {}, f.List.HeaderRect(1).center());
    QVERIFY(f.List.Category(1)->Collapsed());
    QCOMPARE(f.Collapses, std::vector<int>{1});
    // The four button rows go and the header stays: 625 - 4 * 25.
    QCOMPARE(f.List.ContentHeight(), 525);
    QCOMPARE(f.List.HeaderRect(2).top(), 150);
    // Buttons of a collapsed category have an empty rectangle, so code that takes a position from
    // ItemRect must reckon with that.
    QVERIFY(f.List.ItemRect(1, 0).isEmpty());
    QCOMPARE(f.List.ItemRect(2, 0).top(), 175);
    QCOMPARE(f.Clicks, 0);

    QTest::mouseClick(&f.List, Qt::LeftButton, {}, f.List.HeaderRect(1).center());
    QVERIFY(!f.List.Category(1)->Collapsed());
    QCOMPARE(f.Collapses, (std::vector<int>{1, 1}));
    QCOMPARE(f.List.ContentHeight(), 625);

    f.List.Category(0)->SetCollapsed(true);  // programmatic: no event
    // Still the two entries from the header clicks, although the layout below has already moved
    // up.
    QCOMPARE(f.Collapses.size(), size_t(2));
    QCOMPARE(f.List.HeaderRect(1).top(), 25);
  }

  void DisabledListIgnoresClicks() {
    TFixture f;
    f.List.setEnabled(false);
    QTest::mouseClick(&f.List, Qt::LeftButton, {}, f.List.ItemRect(0, 0).center());
    QTest::mouseClick(&f.List, Qt::LeftButton, {}, f.List.HeaderRect(0).center());
    QCOMPARE(f.Clicks, 0);
    QVERIFY(!f.List.SelectedItem().Valid());
    QVERIFY(!f.List.Category(0)->Collapsed());
    QVERIFY(f.Collapses.empty());
  }

  void ProgrammaticSelection() {
    TFixture f;
    f.List.SelectItem(2, 5);
    QCOMPARE(f.List.SelectedItem(), (TItemRef{2, 5}));
    QCOMPARE(f.Clicks, 0);
    // Each index is one past its end: categories run from 0 to 4, items from 0 to 19.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, f.List.SelectItem(5, 0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, f.List.SelectItem(2, 20));
    // A pair of -1 is refused as well, so dropping the selection has to go through ClearSelection.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, f.List.SelectItem(-1, -1));
    // The throwing calls must leave the earlier selection untouched.
    QCOMPARE(f.List.SelectedItem(), (TItemRef{2, 5}));
    f.List.ClearSelection();
    QVERIFY(!f.List.SelectedItem().Valid());
  }

  void PaintsGlyphsSelectionAndDisabledState() {
    TFixture f;
    f.List.SelectItem(0, 1);
    f.List.Category(0)->SetColor(0x00FF0000);  // blue, no gradient
    const QImage shot = f.List.grab().toImage();
    const QRect b = f.List.ItemRect(0, 0);
    // The glyph is centred, 4 pixels in, its top one below the button's top edge.
    QCOMPARE(shot.pixel(b.left() + 4, b.top() + 1), qRgb(255, 0, 0));
    // The glyph covers columns 4 to 35 and rows 1 to 16 of the button. These two probes are its
    // opposite corners, and the next two lie just outside it.
    QCOMPARE(shot.pixel(b.left() + 35, b.top() + 16), qRgb(255, 0, 0));
    QVERIFY(shot.pixel(b.left() + 3, b.top() + 1) != qRgb(255, 0, 0));
    QVERIFY(shot.pixel(b.left() + 4, b.top() + 17) != qRgb(255, 0, 0));
    // Faces: grey for a regular button, lime for the selected one (sampled at the bottom).
    const QColor regular = shot.pixelColor(b.left() + 2, b.bottom() - 2);
    // Items 0 and 1 share a row, so the bottom of the first button serves for both samples.
    const QColor selected = shot.pixelColor(f.List.ItemRect(0, 1).left() + 2, b.bottom() - 2);
    // Equal red and green stand for grey here, without tying the test to one shade.
    QCOMPARE(regular.red(), regular.green());
    QVERIFY(selected.green() > 200 && selected.red() < 100 && selected.blue() < 100);
    QCOMPARE(shot.pixel(f.List.HeaderRect(0).right() - 4, 12), qRgb(0, 0, 255));

    f.List.setEnabled(false);
    const QImage greyed = f.List.grab().toImage();
    // The same pixel was pure red while the list was enabled, so another colour shows that
    // disabling reaches the glyphs too.
    QVERIFY(greyed.pixel(b.left() + 4, b.top() + 1) != qRgb(255, 0, 0));
  }

  void WheelGoesToTheHandlerAndScrollsWhenNotHandled() {
    TFixture f;
    // Less than the 625 pixels of content, so there is something to scroll.
    f.List.resize(kListWidth, 300);
    QVERIFY(f.List.findChild<QScrollBar*>()->isVisible());
    std::vector<int> deltas;
    // Captured by reference: changing it later changes the answer of the handler already attached.
    bool handled = true;
    f.List.OnMouseWheel = [&](TCategoryButtons*, int delta) {
      deltas.push_back(delta);
      return handled;
    };
    const QPoint at(50, 100);
    const auto wheel = [&](int delta) {
      QWheelEvent e(at, f.List.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
      QApplication::sendEvent(&f.List, &e);
    };
    wheel(-120);
    // The handler returned true, so the list must not scroll as well and the header stays at 125.
    QCOMPARE(f.List.HeaderRect(1).top(), 125);
    handled = false;
    wheel(-120);
    QCOMPARE(deltas, (std::vector<int>{-120, -120}));
    // One notch of 120 moves by three rows of 25: 125 - 75 = 50. HeaderRect and ItemRect give
    // positions after scrolling.
    QCOMPARE(f.List.HeaderRect(1).top(), 50);  // three rows down
    // Clicks land on what is shown after scrolling.
    QTest::mouseClick(&f.List, Qt::LeftButton, {}, f.List.ItemRect(1, 0).center());
    QCOMPARE(f.List.SelectedItem(), (TItemRef{1, 0}));
  }

  void ImageListChecksSizeAndIndex() {
    TImageList images(32, 16);
    QCOMPARE(images.Add(SolidGlyph(qRgb(1, 2, 3))), 0);
    // Add returns the index of the new picture, counted from 0, which is what GetBitmap and Draw
    // take.
    QCOMPARE(images.Add(SolidGlyph(qRgb(4, 5, 6))), 1);
    QCOMPARE(images.Count(), 2);
    QCOMPARE(images.GetBitmap(1).pixel(31, 15), qRgb(4, 5, 6));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, images.Add(QImage(16, 16, QImage::Format_ARGB32)));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, images.GetBitmap(2));

    QImage canvas(40, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    images.Draw(p, 3, 2, 0);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, images.Draw(p, 0, 0, -1));
    // Painting is ended before the canvas is read back.
    p.end();
    QCOMPARE(canvas.pixel(3, 2), qRgb(1, 2, 3));
    // Drawn at (3, 2), a 32 x 16 picture ends at column 34 and row 17; column 35 must still be
    // white.
    QCOMPARE(canvas.pixel(34, 17), qRgb(1, 2, 3));
    QCOMPARE(canvas.pixel(2, 2), qRgb(255, 255, 255));
    QCOMPARE(canvas.pixel(35, 17), qRgb(255, 255, 255));
  }
};

QTEST_MAIN(TestCategoryButtons)
#include "tst_CategoryButtons.moc"
