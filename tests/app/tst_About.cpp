// The About box: controls and places, build text from the program's stamp, the maker and the
// licence, credits naming every library, readable and refilled on every showing, the web links
// and the non-modal showing from the main window.
#include <FreeImage.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "help/ui/FormAbout.h"
#include "support/ui/WindowFixture.h"

class TestAbout : public QObject, TWindowFixture {
  Q_OBJECT

 private slots:
  // Qt Test runs init and cleanup around every test function and around each data row of openLink.
  // The counts on services->Opened below rely on starting from an empty list.
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  void controlsInTheirPlaces() {
    TFormAbout about;
    QCOMPARE(about.objectName(), QString("FormAbout"));
    QCOMPARE(about.windowTitle(), QString("About"));
    QCOMPARE(about.size(), QSize(428, 379));
    // QRect braces hold x, y, width and height, and geometry() is measured from the parent widget,
    // so a place here is not always a place in the window.
    const struct {
      const char* name;
      QRect place;
    } places[] = {
        {"Panel1", {8, 8, 401, 188}},  {"Panel2", {8, 8, 65, 65}},          {"ProgramIcon", {4, 4, 56, 56}},
        {"Bevel1", {8, 202, 401, 79}}, {"MemoCredits", {16, 210, 385, 61}}, {"ButtonOk", {174, 338, 75, 25}},
    };
    for (const auto& p : places) {
      auto* w = about.findChild<QWidget*>(p.name);
      // QVERIFY2 leaves the test function on failure, so a missing control is reported by name
      // before the next line would dereference null.
      QVERIFY2(w, p.name);
      QCOMPARE(w->geometry(), p.place);
    }
    // Labels take the width their text needs from their place on.
    const struct {
      const char* name;
      QPoint at;
    } labels[] = {{"ProductName", {88, 8}}, {"LabelBuildText", {88, 33}}, {"LabelBuild", {126, 33}},
                  {"Copyright", {8, 80}},   {"LabelWWWOrvex", {8, 96}},   {"LabelDistText", {8, 130}},
                  {"LabelDist", {8, 146}},  {"LabelWWWDist", {8, 162}}};
    for (const auto& l : labels) {
      auto* w = about.findChild<QLabel*>(l.name);
      // pos() counts from the parent, so the places in the table only hold for direct children of
      // Panel1.
      QVERIFY2(w && w->parentWidget() == about.Panel1, l.name);
      QCOMPARE(w->pos(), l.at);
      // At least the size hint's width means the text is not cut off. The next check keeps it
      // inside the panel: right() is left + width - 1, so a label at 88 that is 100 wide ends at
      // 187.
      QVERIFY2(w->width() >= w->sizeHint().width(), l.name);
      QVERIFY2(w->geometry().right() < about.Panel1->contentsRect().right(), l.name);
    }
    QCOMPARE(about.ProductName->text(), QString("Kosmara"));
    QCOMPARE(about.ButtonOk->text(), QString("Ok"));
  }

  void makerAndLicence() {
    TFormAbout about;
    QCOMPARE(about.Copyright->text(), QString("Copyright \u00a9 The Kosmara project"));
    QCOMPARE(about.LabelWWWOrvex->text(), QString("Internet: ") + KOSMARA_HOMEPAGE);
    QVERIFY(QString(KOSMARA_HOMEPAGE).startsWith("http://"));
    QCOMPARE(about.LabelDistText->text(), QString("Distribution: "));
    QCOMPARE(about.LabelDist->text(), QString("Free software under the GNU GPL, version 3 or later"));
    QCOMPARE(about.LabelWWWDist->text(), QString("http://www.gnu.org/licenses/gpl-3.0.html"));
    // Goes over all labels, not only those checked above, so no made-up name or address under the
    // reserved .example domain is left. The offending text is the failure message.
    for (QLabel* l : about.findChildren<QLabel*>())
      QVERIFY2(!l->text().contains("fictitious") && !l->text().contains(".example"), qPrintable(l->text()));
  }

  void showingFillsBuildAndCredits() {
    TFormAbout about;
    // The name has to be set before show(), because the build text is read from that program file
    // on showing.
    about.sExecutableName = std::string(KOSMARA_BIN_DIR) + "/kosmara";
    about.show();
    QCOMPARE(about.LabelBuild->text(), QString(KOSMARA_VERSION) + ".0");
    // Without hide() the second show() would do nothing, as the window is already visible. The
    // build text of the first showing must then give way to an empty one.
    about.hide();
    about.sExecutableName = "/proc/self/exe";  // this test program carries no stamp
    about.show();
    QCOMPARE(about.LabelBuild->text(), QString());
    const QStringList lines = about.MemoCredits->toPlainText().split('\n');
    // split() keeps empty parts, so the blank second line counts and a trailing line break would
    // make seven. Six after two showings also proves that the credits are replaced, not appended.
    QCOMPARE(lines.size(), 6);
    // Compared with what the linked FreeImage reports at run time, so an update of the library
    // needs no change here.
    QCOMPARE(lines[0], QString::fromUtf8(FreeImage_GetCopyrightMessage()));
    QCOMPARE(lines[1], QString());
    QCOMPARE(lines[2],
             QString("This software uses the Qt library (https://www.qt.io) under the GNU LGPL, version 3."));
    // libjpeg's licence asks for this sentence word for word.
    QVERIFY(lines[3].startsWith("This software is based in part on the work of the Independent JPEG Group"));
    const QString credits = about.MemoCredits->toPlainText();
    for (const char* library : {"CHMLIB", "LGPL, version 2.1 or later", "libpng", "LibTIFF", "zlib",
                                "OpenJPEG", "LibRaw", "OpenEXR", "libwebp", "JPEG XR"})
      QVERIFY2(credits.contains(library), library);
  }

  // The credits box was disabled: grey text on grey. Read-only, it keeps the normal text colour and
  // scrolls to the lines below.
  void creditsAreReadableAndScroll() {
    TFormAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QPlainTextEdit* memo = about.MemoCredits;
    QVERIFY(memo->isEnabled());
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->palette().color(QPalette::Active, QPalette::Text),
             about.palette().color(QPalette::WindowText));
    // Grabbing the viewport leaves out the frame and the scroll bar, whose dark pixels could pass
    // for text. qGray runs from 0 for black to 255 for white, so a minimum below 60 needs nearly
    // black letters.
    const QImage shot = memo->viewport()->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    QVERIFY2(darkest < 60, qPrintable(QString::number(darkest)));
    QCOMPARE(memo->verticalScrollBar()->value(), 0);
    // With nothing to scroll, maximum() would be 0 and the check after Ctrl+End would hold without
    // any movement.
    QVERIFY(memo->verticalScrollBar()->maximum() > 0);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
    QCOMPARE(memo->toPlainText().split('\n').size(), 6);  // no key changes the text
    QTest::keyClicks(memo, "x");
    QCOMPARE(memo->toPlainText().split('\n').size(), 6);
    // An inserted x would leave the line count at six, so the ends of the lines and of the text
    // are looked at too.
    QVERIFY(!memo->toPlainText().contains("x\n") && !memo->toPlainText().endsWith("x"));
  }

  void openLink_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened");
    QTest::newRow("after a word") << "Internet: http://www.fabula.example"
                                  << "http://www.fabula.example";
    QTest::newRow("blanks around") << "  http://a.example/x  "
                                   << "http://a.example/x";
    QTest::newRow("capitals") << "HTTP://A.EXAMPLE" << QString();
    QTest::newRow("no scheme") << "www.a.example" << QString();
    QTest::newRow("https only") << "https://a.example" << QString();
    QTest::newRow("blanks only") << "   " << QString();
  }
  void openLink() {
    QFETCH(QString, text);
    QFETCH(QString, opened);
    TFormAbout about;
    about.OpenLink(text.toStdString());
    if (opened.isEmpty())
      QVERIFY(services->Opened.empty());
    else
      QCOMPARE(services->Opened, std::vector<std::string>{opened.toStdString()});
  }

  void clickingTheLinksOpensTheirAddresses() {
    TFormAbout about;
    about.show();
    QTest::mouseClick(about.LabelWWWOrvex, Qt::LeftButton);
    QTest::mouseClick(about.LabelWWWDist, Qt::LeftButton);
    QTest::mouseClick(about.Copyright, Qt::LeftButton);
    QCOMPARE(services->Opened.size(), size_t(2));
    // The label carries "Internet: " before its address, hence endsWith; the distribution label is
    // the bare address and is compared whole.
    QVERIFY(about.LabelWWWOrvex->text().endsWith(QString::fromStdString(services->Opened[0])));
    QCOMPARE(QString::fromStdString(services->Opened[1]), about.LabelWWWDist->text());
  }

  void shownFromTheMainWindowWithoutBeingModal() {
    TFormMain* f = Start();
    Action(f, "MenuAbout")->trigger();
    TFormAbout* about = windows->FormAbout();
    // This line is reached with the box still open, so trigger() returned at once; a modal exec()
    // would have held it until the box was closed.
    QVERIFY(about->isVisible());
    QVERIFY(!about->isModal());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(f->isEnabled());
    QTest::mouseClick(about->ButtonOk, Qt::LeftButton);
    QVERIFY(!about->isVisible());
    // The pointer from the first showing is used again, so Ok may only hide the box, not destroy
    // it, and the second trigger must show the same object.
    Action(f, "MenuAbout")->trigger();
    QVERIFY(about->isVisible());
    QCOMPARE(about->MemoCredits->toPlainText().split('\n').size(), 6);  // refilled, not repeated
    QVERIFY(!about->ProgramIcon->pixmap().isNull());
    about->hide();
  }
};

QTEST_MAIN(TestAbout)
#include "tst_About.moc"
