// The main window's used-products page: what is listed, where it is written, how it is opened,
// and a page that cannot be written.
#include <QAction>
#include <QtTest>
#include <memory>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "document/UsedProductsReport.h"
#include "platform/core/Files.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/ImgView32.h"
#include "support/PictureFiles.h"
#include "support/ui/WindowAccess.h"
#include "support/ui/WindowFixture.h"

class TestReport : public QObject, TWindowFixture {
  Q_OBJECT

  // The bundled palette and the sample portrait, with strokes recorded as the stroke end records
  // them: products given as (category, item) of the button list, one per stroke.
  TFormMain* Painted(const std::vector<std::pair<int, int>>& strokes) {
    TFormMain* f = Start();
    if (!OpenPicture(SamplePortraitFile())) return nullptr;
    for (const auto& [category, item] : strokes) {
      ChooseProduct(category, item);
      EditDocument(f).History().Start(uint16_t(f->Document().EditCount() + 1),
                                      uint16_t(f->Document().EditMaxCount() + 1));
      EditDocument(f).RecordProduct(f->SelectedProductRecord());
    }
    f->UpdateControls(true);
    return f;
  }
  // A stroke with the button over the picture, ended by its release as the user ends it.
  static void Stroke(TFormMain* f, Qt::MouseButton button) {
    QWidget* view = View(f)->viewport();
    QTest::mousePress(view, button, Qt::NoModifier, QPoint(40, 40));
    QTest::mouseRelease(view, button, Qt::NoModifier, QPoint(40, 40));
    QCoreApplication::processEvents();
  }
  // The rows of the page the command writes.
  std::string ListedRows(TFormMain* f) const {
    Action(f, "ActionShowUsedProducts")->trigger();
    const std::string page = FileBytes(f->Document().HistoryFolder() + "KOSMtmpBMPhtml.html");
    const std::string head = "<TABLE BORDER=1 WIDTH=50%>\r\n";
    const size_t from = page.find(head) + head.size();
    return page.substr(from, page.find("</TABLE>") - from);
  }

 private slots:
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  void pageWrittenToTheHistoryFolderAndOpened() {
    // Eyeliner first, then two lipsticks, the first of them twice.
    TFormMain* f = Painted({{3, 0}, {0, 0}, {0, 1}, {0, 0}});
    QVERIFY(f);
    const std::string page = f->Document().HistoryFolder() + "KOSMtmpBMPhtml.html";
    QVERIFY(Action(f, "ActionShowUsedProducts")->isEnabled());
    Action(f, "ActionShowUsedProducts")->trigger();

    QVERIFY(services->Messages.empty());
    QCOMPARE(services->Opened, (std::vector<std::string>{page}));
    // Each product links to the address the palette gives it, in the language's words.
    const std::string rows =
        "<TR><TD><B>Lips</B></TD><TD></TD></TR>\r\n"
        "<TR>\r\n<TD>Velvet Matte Lipstick Crimson</TD>\r\n<TD BGCOLOR=\"#C41E3A\" WIDTH=75></TD>\r\n"
        "<TD><A HREF=\"https://example.com/kosmara/lips/crimson-velvet\">Product on the web</A></TD>\r\n"
        "</TR>\r\n"
        "<TR>\r\n<TD>Satin Lipstick Rosewood</TD>\r\n<TD BGCOLOR=\"#9E4C52\" WIDTH=75></TD>\r\n"
        "<TD><A HREF=\"https://example.com/kosmara/lips/rosewood\">Product on the web</A></TD>\r\n</TR>\r\n"
        "<TR><TD><B>Eyeliner &amp; brows</B></TD><TD></TD></TR>\r\n"
        "<TR>\r\n<TD>Precision Liquid Eyeliner Jet Black</TD>\r\n<TD BGCOLOR=\"#141416\" WIDTH=75></TD>\r\n"
        "<TD><A HREF=\"https://example.com/kosmara/liner/jet-black\">Product on the web</A></TD>\r\n"
        "</TR>\r\n";
    QCOMPARE(FileBytes(page), "<HTML>\r\n<BODY>\r\n<H1>Kosmara</H1>\r\n<TABLE BORDER=1 WIDTH=50%>\r\n" +
                                  rows + "</TABLE>\r\n</BODY>\r\n</HTML>\r\n");

    // Two strokes undone: the page is written again over the old one and still lists them.
    EditDocument(f).History().Start(2, f->Document().EditMaxCount());
    Action(f, "ActionShowUsedProducts")->trigger();  // the menu entry runs the same command
    QCOMPARE(services->Opened.size(), size_t(2));
    QVERIFY(FileBytes(page).find("Rosewood") != std::string::npos);
    QCOMPARE(FindFiles(f->Document().HistoryFolder(), "*").size(),
             size_t(1));  // no temporary file left beside it

    EditDocument(f).Close();  // goes with the history
    QVERIFY(!FileExists(page));
  }

  void productNoStepHoldsIsNotListed_data() {
    QTest::addColumn<bool>("reopen");
    QTest::newRow("undone, then the right button") << false;
    QTest::newRow("on the picture opened before") << true;
  }
  void productNoStepHoldsIsNotListed() {
    QFETCH(bool, reopen);
    TFormMain* f = Painted({});  // the first lipstick is selected by the opening
    QVERIFY(f);
    Stroke(f, Qt::LeftButton);
    QCOMPARE(int(f->Document().EditMaxCount()), 1);
    QVERIFY(ListedRows(f).find("Crimson") != std::string::npos);
    if (reopen) {
      QVERIFY(OpenPicture(SamplePortraitFile()));
      QVERIFY(f->Document().HistoryRecord.empty());
    } else {
      Action(f, "ActionUndo")->trigger();
    }
    Stroke(f, Qt::RightButton);  // step 1 again, restoring the photograph
    QCOMPARE(int(f->Document().EditCount()), 1);
    QCOMPARE(int(f->Document().EditMaxCount()), 1);
    QCOMPARE(f->Document().HistoryRecord.size(), size_t(1));
    QCOMPARE(ListedRows(f), std::string());
    QVERIFY(services->Messages.empty());
  }

  // Without a program for web pages the command says where the page is.
  void pageThatNoProgramOpensIsReported() {
    TFormMain* f = Painted({{0, 0}});
    QVERIFY(f);
    Services().ShellOpen = [](const std::string&) { return false; };
    Action(f, "ActionShowUsedProducts")->trigger();
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtInformation);
    QVERIFY(services->Messages[0].Text.find(f->Document().HistoryFolder() + "KOSMtmpBMPhtml.html") !=
            std::string::npos);
    QVERIFY(FileExists(f->Document().HistoryFolder() + "KOSMtmpBMPhtml.html"));
  }

  void pageThatCannotBeWrittenIsReported() {
    TFormMain* f = Painted({{0, 0}});
    QVERIFY(f);
    EditDocument(f).SetHistoryFolder(folder->File("gone/"));
    f->ActionShowUsedProductsExecute();
    QVERIFY(services->Opened.empty());
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtError);
    QVERIFY(services->Messages[0].Text.find(folder->File("gone/KOSMtmpBMPhtml.html")) != std::string::npos);
  }
};

QTEST_MAIN(TestReport)
#include "tst_Report.moc"
