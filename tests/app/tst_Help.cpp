// Help: F1 and the Help command show the contents, the what's-this mode opens a control's topic
// and swallows the press, help requests open a context's topic, the help file is the one the
// language file names (else the English one), and a help file that is missing or broken is
// reported instead of showing an empty window.
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "document/ui/FormOpacitySelect.h"
#include "help/ui/FormHelp.h"
#include "help/ui/HelpBrowser.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"
#include "support/HelpFiles.h"
#include "support/PictureFiles.h"
#include "support/ui/WindowAccess.h"
#include "support/ui/WindowFixture.h"

namespace {

// Counts the left presses that reach a widget.
class TPressCounter : public QObject {
 public:
  explicit TPressCounter(QWidget* w) : QObject(w) { w->installEventFilter(this); }
  int Presses = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) ++Presses;
    return false;
  }
};

std::string ShownTopic(TFormMain* f) {
  return HelpWindow(f) && HelpWindow(f)->isVisible() ? HelpWindow(f)->TopicPath() : std::string();
}

QString FirstContentsTitle(TFormMain* f) {
  QTreeWidgetItem* first = HelpWindow(f) ? HelpWindow(f)->TreeContents->topLevelItem(0) : nullptr;
  return first ? first->text(0) : QString();
}

}  // namespace

class TestHelp : public QObject, TWindowFixture {
  Q_OBJECT

  TFormMain* Shown() {
    TFormMain* f = Start();
    QApplication::setActiveWindow(f);
    if (!QTest::qWaitForWindowActive(f)) return nullptr;
    return f;
  }

  void UseGermanLanguage() {
    std::filesystem::copy_file(std::string(KOSMARA_DATA_DIR) + "/lang/KSLang-de.ini",
                               folder->File("KSLang.ini"), std::filesystem::copy_options::overwrite_existing);
  }
  void AddGermanHelp() {
    std::filesystem::copy_file(std::string(KOSMARA_BIN_DIR) + "/Kosmara-de.chm",
                               folder->File("Kosmara-de.chm"));
  }

 private slots:
  void init() {
    SetUp();
    std::filesystem::copy_file(std::string(KOSMARA_BIN_DIR) + "/Kosmara.chm", folder->File("Kosmara.chm"));
  }
  void cleanup() {
    TearDown();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
  }

  void f1ShowsTheContentsWithTheFirstTopic() {
    TFormMain* f = Shown();
    QVERIFY(f);
    Key(Qt::Key_F1);
    QVERIFY(HelpWindow(f) && HelpWindow(f)->isVisible());
    QCOMPARE(HelpWindow(f)->TopicPath(), std::string("/welcome.html"));
    QVERIFY(HelpWindow(f)->TreeContents->topLevelItemCount() >= 4);
    QCOMPARE(HelpWindow(f)->TreeContents->currentItem()->text(0), QString("Welcome to Kosmara"));
    QVERIFY(HelpWindow(f)->BrowserTopic->toPlainText().contains("general help page"));
    QVERIFY(services->Messages.empty());

    // The Help menu's entry runs the same command: the contents again after another topic.
    f->HtmlHelpContext(1030);
    QCOMPARE(ShownTopic(f), std::string("/undo.html"));
    Action(f, "ActionHelp")->trigger();
    QCOMPARE(ShownTopic(f), std::string("/welcome.html"));
  }

  void contentsLinksAndPicturesWork() {
    TFormMain* f = Shown();
    QVERIFY(f);
    Action(f, "ActionHelp")->trigger();
    TFormHelp* help = HelpWindow(f);
    QVERIFY(help);
    // A contents entry opens its topic.
    QTreeWidgetItem* entry = nullptr;
    for (QTreeWidgetItemIterator it(help->TreeContents); *it; ++it)
      if ((*it)->text(0) == "Painting and restoring") entry = *it;
    QVERIFY(entry);
    emit help->TreeContents->itemClicked(entry, 0);
    QCOMPARE(help->TopicPath(), std::string("/painting.html"));

    // The picture inside the file is drawn: the spot's rose centre shows in the topic view.
    help->resize(900, 700);
    QCoreApplication::processEvents();
    const QImage shot = help->BrowserTopic->viewport()->grab().toImage();
    bool rose = false;
    for (int y = 0; y < shot.height() && !rose; ++y)
      for (int x = 0; x < shot.width() && !rose; ++x) {
        const QColor c = shot.pixelColor(x, y);
        rose = c.red() > 180 && c.green() < 100 && c.blue() < 120;
      }
    QVERIFY(rose);

    // A relative link goes to the other topic in the file, a web address to the desktop.
    emit help->BrowserTopic->anchorClicked(QUrl("undo.html"));
    QCOMPARE(help->TopicPath(), std::string("/undo.html"));
    emit help->BrowserTopic->anchorClicked(QUrl("https://example.org/kosmara"));
    QCOMPARE(help->TopicPath(), std::string("/undo.html"));
    QCOMPARE(services->Opened, std::vector<std::string>{"https://example.org/kosmara"});
  }

  void contextHelpOpensTheTopicOfTheDirectChild_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("topic");
    QTest::newRow("image view 300") << "ImgView"
                                    << "/image-view.html";
    QTest::newRow("status bar 106") << "StatusBar"
                                    << "/status-bar.html";
    QTest::newRow("tool bar band 500") << "CoolBar1"
                                       << "/toolbar.html";
    QTest::newRow("slider in the band 500") << "GaugeBarZoom"
                                            << "/toolbar.html";
    QTest::newRow("make-up panel 1000") << "PanelMakeUp"
                                        << "/welcome.html";
    QTest::newRow("product button 1000") << "product"
                                         << "/welcome.html";
  }
  void contextHelpOpensTheTopicOfTheDirectChild() {
    QFETCH(QString, target);
    QFETCH(QString, topic);
    TFormMain* f = Shown();
    QVERIFY(f);
    QVERIFY(OpenPicture(SamplePortraitFile()));
    CategoryList(f)->SelectItem(0, 0);
    QWidget* w = nullptr;
    QPoint at;
    if (target == "product") {
      w = CategoryList(f);
      at = CategoryList(f)->ItemRect(0, 1).center();
      QVERIFY(CategoryList(f)->isEnabled() && !CategoryList(f)->ItemRect(0, 1).isEmpty());
    } else {
      w = f->findChild<QWidget*>(target);
      QVERIFY(w);
      at = w->rect().center();
    }
    TPressCounter counter(w);

    Action(f, "ActionContextHelp")->trigger();
    QVERIFY(InHelpMode(f));
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);

    QVERIFY(!InHelpMode(f));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(ShownTopic(f), topic.toStdString());
    QCOMPARE(counter.Presses, 0);  // the press went no further
    QCOMPARE(CategoryList(f)->SelectedItem(), (TCategoryButtons::TItemRef{0, 0}));
    QCOMPARE(f->Document().EditMaxCount(), uint16_t(0));

    // Out of the mode a press reaches the control again.
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    QCOMPARE(counter.Presses, 1);
  }

  void pressOutsideEveryChildEndsTheModeWithoutATopic() {
    TFormMain* f = Shown();
    QVERIFY(f);
    QMenuBar* menu = f->menuBar();
    const QPoint empty(menu->width() - 5, menu->height() / 2);  // right of the last menu title
    TPressCounter counter(menu);
    Action(f, "ActionContextHelp")->trigger();
    Action(f, "ActionContextHelp")->trigger();  // twice still needs one press, and leaves one cursor
    QTest::mousePress(menu, Qt::LeftButton, {}, empty);
    QTest::mouseRelease(menu, Qt::LeftButton, {}, empty);
    QVERIFY(!InHelpMode(f));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(ShownTopic(f), std::string());
    QCOMPARE(counter.Presses, 1);  // processed as usual

    // The first press ends the mode in any window of the program: here the comparison window,
    // placed beside the main window, so that its point hits none of the main window's children.
    TFormOpacitySelect* compare = windows->FormOpacitySelect();
    compare->show();
    compare->move(f->frameGeometry().right() + 50, f->y());
    QVERIFY(QTest::qWaitForWindowExposed(compare));
    Action(f, "ActionContextHelp")->trigger();
    QTest::mouseClick(compare, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!InHelpMode(f));
    QCOMPARE(ShownTopic(f), std::string());
    // A right press does not end it.
    Action(f, "ActionContextHelp")->trigger();
    QTest::mouseClick(View(f), Qt::RightButton, {}, View(f)->rect().center());
    QVERIFY(InHelpMode(f));
    QTest::mouseClick(View(f), Qt::LeftButton, {}, View(f)->rect().center());
    QCOMPARE(ShownTopic(f), std::string("/image-view.html"));
  }

  void helpRequestsOpenTheirContext() {
    TFormMain* f = Shown();
    QVERIFY(f);
    QVERIFY(f->ApplicationEvents1Help(1, 1070));
    QCOMPARE(ShownTopic(f), std::string("/palette.html"));
    QVERIFY(f->ApplicationEvents1Help(8, 203));
    QCOMPARE(ShownTopic(f), std::string("/compare-animate.html"));
    QVERIFY(!f->ApplicationEvents1Help(3, 1110));  // not a context request: left to the platform
    QCOMPARE(ShownTopic(f), std::string("/compare-animate.html"));
    f->HtmlHelpContext(4711);  // not in the map: the general topic
    QCOMPARE(ShownTopic(f), std::string("/welcome.html"));
  }

  void germanLanguageShowsTheGermanHelp() {
    AddGermanHelp();
    TFormMain* f = Shown();
    QVERIFY(f);
    Action(f, "ActionHelp")->trigger();
    QCOMPARE(FirstContentsTitle(f), QString("Welcome to Kosmara"));
    QCOMPARE(HelpWindow(f)->windowTitle(), QString("Kosmara Help"));

    // The language file is read at each request, so the next one follows a changed file.
    UseGermanLanguage();
    Key(Qt::Key_F1);
    QCOMPARE(ShownTopic(f), std::string("/welcome.html"));
    QCOMPARE(FirstContentsTitle(f), QString("Willkommen bei Kosmara"));
    QCOMPARE(HelpWindow(f)->TreeContents->currentItem()->text(0), QString("Willkommen bei Kosmara"));
    QCOMPARE(HelpWindow(f)->windowTitle(), QString("Kosmara-Hilfe"));
    QVERIFY(HelpWindow(f)->BrowserTopic->toPlainText().contains("allgemeine Hilfeseite"));
    QCOMPARE(HelpFileRead(f), folder->File("Kosmara-de.chm"));

    // Context help and help requests open the German pages under the same numbers.
    Action(f, "ActionContextHelp")->trigger();
    QTest::mouseClick(StatusBarOf(f), Qt::LeftButton, {}, StatusBarOf(f)->rect().center());
    QCOMPARE(ShownTopic(f), std::string("/status-bar.html"));
    QVERIFY(HelpWindow(f)->BrowserTopic->toPlainText().contains("Dateigröße in Kilobyte"));
    QVERIFY(f->ApplicationEvents1Help(1, 1070));
    QCOMPARE(ShownTopic(f), std::string("/palette.html"));
    QVERIFY(HelpWindow(f)->BrowserTopic->toPlainText().contains("Palettendatei"));
    QVERIFY(services->Messages.empty());
  }

  void missingGermanHelpFallsBackToTheEnglishOne_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("not compiled help") << QByteArray("<html>Hilfe</html>") << true;
  }
  void missingGermanHelpFallsBackToTheEnglishOne() {
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    UseGermanLanguage();
    if (present) folder->Write("Kosmara-de.chm", content.toStdString());
    TFormMain* f = Shown();
    QVERIFY(f);
    Key(Qt::Key_F1);
    QCOMPARE(ShownTopic(f), std::string("/welcome.html"));
    QCOMPARE(FirstContentsTitle(f), QString("Welcome to Kosmara"));
    QCOMPARE(HelpFileRead(f), folder->File("Kosmara.chm"));
    f->HtmlHelpContext(1030);
    QCOMPARE(ShownTopic(f), std::string("/undo.html"));
    QVERIFY(services->Messages.empty());

    // German help put in place later is read on the next request.
    std::filesystem::remove(folder->File("Kosmara-de.chm"));
    AddGermanHelp();
    Action(f, "ActionHelp")->trigger();
    QCOMPARE(FirstContentsTitle(f), QString("Willkommen bei Kosmara"));
  }

  void missingOrBrokenHelpFileIsReported_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("message");
    const QString unreadable = "The help file is missing or cannot be read:";
    QTest::newRow("missing") << QByteArray() << false << false << unreadable;
    QTest::newRow("not compiled help") << QByteArray("<html>help</html>") << true << false << unreadable;
    const std::string body = HelpFileWithDamagedBody(std::string(KOSMARA_BIN_DIR) + "/Kosmara.chm");
    QTest::newRow("sound header, damaged body")
        << QByteArray(body.data(), qsizetype(body.size())) << true << false << "The help file is damaged:";
    // The German texts are the language file's; the path is what this row checks.
    QTest::newRow("German language, no help file at all") << QByteArray() << false << true << QString();
  }
  void missingOrBrokenHelpFileIsReported() {
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    QFETCH(bool, german);
    QFETCH(QString, message);
    if (german) UseGermanLanguage();
    std::filesystem::remove(folder->File("Kosmara.chm"));
    if (present) folder->Write("Kosmara.chm", content.toStdString());
    TFormMain* f = Shown();
    QVERIFY(f);
    Action(f, "ActionHelp")->trigger();
    f->ApplicationEvents1Help(1, 1070);
    QCOMPARE(services->Messages.size(), size_t(2));
    for (const TRecordedMessage& m : services->Messages) {
      if (message.isEmpty())
        QVERIFY(m.Text.find(folder->File("Kosmara.chm")) != std::string::npos);
      else
        QCOMPARE(m.Text, message.toStdString() + "\n" + folder->File("Kosmara.chm"));
      QCOMPARE(m.Type, TMsgDlgType::mtError);
    }
    QVERIFY(!HelpWindow(f) || !HelpWindow(f)->isVisible());

    // A help file put in place later is read on the next request.
    std::filesystem::copy_file(std::string(KOSMARA_BIN_DIR) + "/Kosmara.chm", folder->File("Kosmara.chm"),
                               std::filesystem::copy_options::overwrite_existing);
    Action(f, "ActionHelp")->trigger();
    QCOMPARE(ShownTopic(f), std::string("/welcome.html"));
    QCOMPARE(services->Messages.size(), size_t(2));
  }
};

QTEST_MAIN(TestHelp)
#include "tst_Help.moc"
