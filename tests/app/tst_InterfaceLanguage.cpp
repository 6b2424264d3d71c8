// The interface language as a user meets it: chosen from the desktop's language or the Language
// menu, applied at once, and then every text shown in that language: Kosmara's own texts from
// the language file, Qt's own (buttons, the file dialog, key names, text-field menus) from Qt's
// translation.
#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTreeView>
#include <QtTest>
#include <cerrno>
#include <functional>
#include <memory>
#include <set>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "app/ToolBarButton.h"
#include "document/ui/FormOpacitySelect.h"
#include "help/ui/FormAbout.h"
#include "palette/LanguageChoice.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageTexts.h"
#include "platform/widgets/ButtonCategory.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/QtServices.h"
#include "platform/widgets/QtTranslation.h"
#include "support/PictureFiles.h"
#include "support/ui/WindowAccess.h"
#include "support/ui/WindowFixture.h"

namespace {

// The desktop's language for one test: LC_ALL and LC_MESSAGES unset, LANG as given; the old
// values come back afterwards.
class TDesktopLanguage {
 public:
  explicit TDesktopLanguage(const char* lang) {
    for (const char* name : kNames)
      if (const char* v = std::getenv(name)) FSaved.emplace_back(name, v);
    for (const char* name : kNames) unsetenv(name);
    setenv("LANG", lang, 1);
  }
  ~TDesktopLanguage() {
    for (const char* name : kNames) unsetenv(name);
    for (const auto& [name, value] : FSaved) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<std::string, std::string>> FSaved;
};

// Every value of a language file.
std::set<QString> FileValues(const std::string& file) {
  const TIniFile ini(file);
  std::set<QString> values;
  for (const std::string& section : ini.ReadSections())
    for (const std::string& key : ini.ReadSection(section))
      values.insert(QString::fromStdString(ini.ReadString(section, key, "")));
  return values;
}

struct TShownText {
  QString Where, Text;
};

void AddMenuTexts(const QMenu* menu, const std::set<const QObject*>& skip, std::vector<TShownText>& out) {
  if (skip.count(menu)) return;
  out.push_back({menu->objectName(), menu->title()});
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    if (a->menu()) {
      AddMenuTexts(a->menu(), skip, out);
    } else {
      out.push_back({menu->objectName() + " > " + a->objectName(), a->text()});
    }
  }
}

// What a window shows in words: its caption (without the file name in front of it, which is
// data), its menus, and the captions and tool tips of its visible controls (skip and everything
// inside them left out).
std::vector<TShownText> ShownTexts(QWidget* window, const std::set<const QObject*>& skip = {}) {
  const QString prefix = window->property(TFormMain::kTitlePrefix).toString();
  QString caption = window->windowTitle();
  if (caption.startsWith(prefix)) caption.remove(0, prefix.size());
  std::vector<TShownText> out{{window->objectName(), caption}};
  if (auto* main = qobject_cast<QMainWindow*>(window))
    for (const QAction* a : main->menuBar()->actions())
      if (a->menu()) AddMenuTexts(a->menu(), skip, out);
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->window() != window || !w->isVisible() || qobject_cast<QMenu*>(w)) continue;
    bool skipped = false;
    for (const QObject* o = w; o && !skipped; o = o->parent()) skipped = skip.count(o) > 0;
    if (skipped) continue;
    const QString where = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
    if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull())
      out.push_back({where, label->text()});
    if (auto* button = qobject_cast<QAbstractButton*>(w)) out.push_back({where, button->text()});
    if (!w->toolTip().isEmpty()) out.push_back({where + " (hint)", w->toolTip()});
  }
  return out;
}

bool HasLetters(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// The texts Qt itself writes into a widget tree: labels, buttons and tool tips, and the column
// names of tree views, in a fixed order.
QStringList QtTexts(QWidget* root) {
  QStringList out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    const QString name = w->objectName();
    if (auto* label = qobject_cast<QLabel*>(w)) out << name + ": " + label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) out << name + ": " + button->text();
    if (!w->toolTip().isEmpty()) out << name + " (hint): " + w->toolTip();
    if (auto* tree = qobject_cast<QTreeView*>(w); tree && tree->model())
      for (int c = 0; c < tree->model()->columnCount(); ++c)
        out << name + " column: " + tree->model()->headerData(c, Qt::Horizontal).toString();
  }
  return out;
}

QStringList ActionTexts(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions())
    if (!a->isSeparator()) out << a->text();
  return out;
}

// Texts that read the same in German and English: an English one among them is a text Qt's
// translation left English.
QStringList SameInBoth(const QStringList& german, const QStringList& english) {
  QStringList same;
  for (qsizetype i = 0; i < std::min(german.size(), english.size()); ++i) {
    const QString text = english[i].mid(english[i].indexOf(": ") + 2);
    if (german[i] == english[i] && HasLetters(text)) same << english[i];
  }
  return same;
}

}  // namespace

class TestInterfaceLanguage : public QObject, TWindowFixture {
  Q_OBJECT

  QAction* LanguageEntry(const QString& name) const {
    for (QAction* a : Menu(windows->FormMain(), "MenuLanguage")->actions())
      if (a->text() == name) return a;
    return nullptr;
  }

 private slots:
  void init() {
    SetUp();
    folder->UseBundledLanguages();
  }
  void cleanup() { TearDown(); }

  void everyShownTextComesFromTheLanguageFile_data() {
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fileMenu");
    QTest::addColumn<QString>("date");
    QTest::newRow("English") << "C.UTF-8"
                             << "KSLang.ini"
                             << "File"
                             << R"(^\d{1,2}/\d{1,2}/\d{4}$)";
    QTest::newRow("German") << "de_DE.UTF-8"
                            << "lang/KSLang-de.ini"
                            << "Datei"
                            << R"(^\d\d\.\d\d\.\d{4}$)";
  }
  void everyShownTextComesFromTheLanguageFile() {
    QFETCH(QString, desktop);
    QFETCH(QString, file);
    QFETCH(QString, fileMenu);
    QFETCH(QString, date);
    const TDesktopLanguage language(desktop.toUtf8().constData());
    TFormMain* f = Start();
    QCOMPARE(Menu(f, "MenuFile")->title(), fileMenu);  // a first start takes the desktop's language
    QVERIFY(OpenPicture(SamplePortraitFile()));
    windows->FormOpacitySelect()->show();
    windows->FormAbout()->show();
    QCoreApplication::processEvents();

    const std::set<QString> values = FileValues(DataDir() + file.toStdString());
    std::set<QString> languageNames;
    for (const TLanguageFile& l : FindLanguageFiles(folder->File("lang/")))
      languageNames.insert(QString::fromStdString(l.Name));
    QCOMPARE(languageNames, (std::set<QString>{"Deutsch", "English"}));
    TFormAbout* about = windows->FormAbout();
    // Data rather than words: the status bar's facts (checked below), the languages' own names,
    // the program's trade name, version and web address, and the credits, whose lines are checked
    // below.
    std::vector<TShownText> shown =
        ShownTexts(f, std::set<const QObject*>{StatusBarOf(f), Menu(f, "MenuLanguage")});
    for (QWidget* w : std::initializer_list<QWidget*>{windows->FormOpacitySelect(), about})
      for (const TShownText& t :
           ShownTexts(w, std::set<const QObject*>{about->ProductName, about->LabelBuild, about->LabelWWWOrvex,
                                                  about->MemoCredits}))
        shown.push_back(t);
    QVERIFY(shown.size() > 40);
    for (const TShownText& t : shown)
      QVERIFY2(values.count(t.Text) || !HasLetters(t.Text) || t.Text.startsWith("http://"),
               qPrintable(t.Where + ": \"" + t.Text + "\" is not in " + file));
    // The credits are the language's, FreeImage's own sentence too.
    about->show();
    const QStringList credits = about->MemoCredits->toPlainText().split('\n');
    about->hide();
    QCOMPARE(credits.size(), 6);
    for (const QString& line : credits)
      QVERIFY2(line.isEmpty() || values.count(line),
               qPrintable("credits: \"" + line + "\" is not in " + file));
    for (QAction* a : Menu(f, "MenuLanguage")->actions()) QVERIFY(languageNames.count(a->text()));
    QVERIFY(values.count(Menu(f, "MenuLanguage")->title()));
    for (int i = 0; i < CategoryList(f)->CategoryCount(); ++i)
      QVERIFY(values.count(CategoryList(f)->Category(i)->Caption()));

    // The dialogs' filter names.
    for (QFileDialog* d : {FileDialog(f, "OpenPictureDialog"), FileDialog(f, "SavePictureDialog")})
      for (const QString& filter : d->nameFilters())
        QVERIFY2(values.count(filter.left(filter.lastIndexOf(" ("))), qPrintable(filter));
    // The status bar: the file's name, its date as the language writes it, the size in KB.
    QCOMPARE(StatusPanel(f, 0)->text(), QString("portrait.png"));
    QVERIFY2(QRegularExpression(date).match(StatusPanel(f, 1)->text()).hasMatch(),
             qPrintable(StatusPanel(f, 1)->text()));
    QVERIFY2(QRegularExpression(R"(^\d+ KB$)").match(StatusPanel(f, 2)->text()).hasMatch(),
             qPrintable(StatusPanel(f, 2)->text()));
    QCOMPARE(StatusPanel(f, 3)->text(), QString("512 x 512"));
  }

  void germanQtTextsAndMessages() {
    const TDesktopLanguage language("de_DE.UTF-8");
    TFormMain* f = Start();
    const TIniFile german(DataDir() + "lang/KSLang-de.ini");
    const auto germanText = [&](const char* key) { return german.ReadString("Messages", key, "?"); };

    QCOMPARE(Action(f, "ActionOpenImage")->shortcut().toString(QKeySequence::NativeText), QString("Strg+O"));
    QCOMPARE(Action(f, "ActionUndo")->shortcut().toString(QKeySequence::NativeText), QString("Strg+Z"));

    // The message service gets the file's texts; the box adds the title and Qt's buttons.
    EditDocument(f).isEdited = true;
    services->Answers = {TModalResult::mrCancel};
    QVERIFY(!f->close());
    QCOMPARE(services->Messages.back().Text, germanText("ConfirmClose"));
    EditDocument(f).isEdited = false;
    QVERIFY(!OpenPicture(folder->File("gone.jpg")));
    QCOMPARE(services->Messages.back().Text, germanText("ImageUnreadable") + "\n\"" +
                                                 folder->File("gone.jpg") + "\"\n" +
                                                 germanText("ErrorNotFound"));
    const auto box = [] {
      return MakeMessageBox("42", TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel | mbAbort | mbIgnore);
    };
    const std::unique_ptr<QMessageBox> germanBox = box();
    QCOMPARE(germanBox->windowTitle().toStdString(), germanText("ConfirmTitle"));
    QCOMPARE(MakeMessageBox("Text", TMsgDlgType::mtError, mbOK)->windowTitle().toStdString(),
             germanText("ErrorTitle"));

    // Qt's widget file dialog, and the menu of a text field.
    QFileDialog* dialog = FileDialog(f, "OpenPictureDialog");
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setDirectory(QString::fromStdString(folder->File("lang")));
    QLineEdit edit;
    const std::unique_ptr<QMenu> germanMenu(edit.createStandardContextMenu());
    const QStringList germanTexts =
        QtTexts(germanBox.get()) + QtTexts(dialog) + ActionTexts(germanMenu.get());
    QVERIFY(germanTexts.contains(": Öffnen"));
    QVERIFY(germanTexts.contains(": &Ja"));
    QVERIFY(germanTexts.contains("&Kopieren\tStrg+C"));

    // The same in English, to find what the translation left as it was.
    ApplyQtLanguage("en");
    QCoreApplication::processEvents();
    const std::unique_ptr<QMenu> englishMenu(edit.createStandardContextMenu());
    const QStringList englishTexts = QtTexts(box().get()) + QtTexts(dialog) + ActionTexts(englishMenu.get());
    QCOMPARE(englishTexts.size(), germanTexts.size());
    QVERIFY(englishTexts.size() > 20);
    // "Name" is German as well.
    QCOMPARE(SameInBoth(germanTexts, englishTexts), QStringList{"treeView column: Name"});
  }

  void theLanguageMenuSwitchesAtOnceAndIsKept() {
    const TDesktopLanguage language("de_DE.UTF-8");
    TFormMain* f = Start();
    QVERIFY(OpenPicture(SamplePortraitFile()));
    f->setWindowTitle(f->windowTitle() + " [Maren Lindqvist]");  // as the receive step adds the client
    QStringList entries;
    for (QAction* a : Menu(f, "MenuLanguage")->actions()) entries << a->text();
    QCOMPARE(entries, (QStringList{"Deutsch", "English"}));
    QVERIFY(LanguageEntry("Deutsch")->isChecked());
    QCOMPARE(Menu(f, "MenuLanguage")->title(), QString("Sprache"));

    LanguageEntry("English")->trigger();
    QVERIFY(LanguageEntry("English")->isChecked());
    QCOMPARE(Menu(f, "MenuFile")->title(), QString("File"));
    QCOMPARE(Menu(f, "MenuLanguage")->title(), QString("Language"));
    QCOMPARE(ToolButton(f, "ToolButtonOpen")->text(), QString("Open image"));
    QCOMPARE(Action(f, "ActionOpenImage")->toolTip(), QString("Opens a portrait photograph"));
    QCOMPARE(Action(f, "ActionOpenImage")->shortcut().toString(QKeySequence::NativeText), QString("Ctrl+O"));
    // The file name in front of the caption stays as well.
    QCOMPARE(f->windowTitle(),
             QString::fromStdString(ExtractFileName(SamplePortraitFile())) + " - Kosmara [Maren Lindqvist]");
    QCOMPARE(windows->FormOpacitySelect()->windowTitle(), QString("Compare before and after"));
    QCOMPARE(windows->FormAbout()->LabelDistText->text(), QString("Distribution:"));
    QCOMPARE(CategoryList(f)->Category(0)->Caption(), QString("Lips"));
    QVERIFY(FileDialog(f, "OpenPictureDialog")->nameFilters().first().startsWith("All pictures ("));
    // Pictures from phones open (and are not saved).
    for (const char* pattern : {"*.avif", "*.heic", "*.heif", "*.webp"}) {
      QVERIFY(FileDialog(f, "OpenPictureDialog")->nameFilters().first().contains(pattern));
      QVERIFY(!FileDialog(f, "SavePictureDialog")->nameFilters().join(' ').contains(pattern));
    }
    QVERIFY(QRegularExpression(R"(^\d{1,2}/\d{1,2}/\d{4}$)").match(StatusPanel(f, 1)->text()).hasMatch());
    QCOMPARE(MessageText("ConfirmClose", ""),
             TIniFile(DataDir() + "KSLang.ini").ReadString("Messages", "ConfirmClose", "!"));
    QCOMPARE(TIniFile(folder->File("Kosmara.ini")).ReadString("Language", "File", ""),
             std::string("KSLang-en.ini"));
    QVERIFY(services->Messages.empty());

    // The choice outlasts the run and stands over the desktop's language.
    Stop();
    f = Start();
    QCOMPARE(Menu(f, "MenuFile")->title(), QString("File"));
    LanguageEntry("Deutsch")->trigger();
    QCOMPARE(Menu(f, "MenuFile")->title(), QString("Datei"));
    QCOMPARE(f->windowTitle(), QString("Kosmara"));
  }

  void aLanguageFileWithFewerKeysStartsFromTheBuiltInTexts() {
    folder->Write("lang/KSLang-fr.ini",
                  "[Global]\nLanguage=fr\nName=Français\n[FormMain]\nFormMain.MenuFile.Caption=Fichier\n");
    const TDesktopLanguage language("de_DE.UTF-8");
    TFormMain* f = Start();
    QCOMPARE(Menu(f, "MenuEdit")->title(), QString("Bearbeiten"));
    LanguageEntry("Français")->trigger();
    QCOMPARE(Menu(f, "MenuFile")->title(), QString("Fichier"));
    QCOMPARE(Menu(f, "MenuEdit")->title(), QString("Edit"));
    QCOMPARE(Action(f, "ActionRedo")->iconText(), QString("ActionRedo"));
    QCOMPARE(ToolButton(f, "ToolButtonOpen")->text(), QString("Open image"));
    QCOMPARE(Action(f, "ActionOpenImage")->toolTip(),
             QString("Open image"));  // the caption again, no German hint
    QCOMPARE(Action(f, "ActionUndo")->text(), QString("Undo"));
    QCOMPARE(Label(f, "LabelSpotSize")->text(), QString("Spot size"));
    QCOMPARE(Slider(f, "GaugeBarSpotSize")->toolTip(), QString());
    QCOMPARE(windows->FormAbout()->windowTitle(), QString("About"));
    QCOMPARE(MessageText("ConfirmClose", "ConfirmClose"), std::string("ConfirmClose"));
  }

  void aKSLangIniOfTheUsersOwnWinsOverMenuAndDesktop() {
    folder->Write("KSLang.ini", "[Global]\nName=Meine Texte\n[FormMain]\nFormMain.MenuFile.Caption=Eigene\n");
    folder->Write("Kosmara.ini", "[Language]\nFile=KSLang-de.ini\n");
    const TDesktopLanguage language("de_DE.UTF-8");
    TFormMain* f = Start();
    QCOMPARE(Menu(f, "MenuFile")->title(), QString("Eigene"));
    QCOMPARE(Menu(f, "MenuEdit")->title(), QString("Edit"));
    // Without Language= the file is English, and so are Qt's texts.
    QCOMPARE(Action(f, "ActionOpenImage")->shortcut().toString(QKeySequence::NativeText), QString("Ctrl+O"));
    const QList<QAction*> entries = Menu(f, "MenuLanguage")->actions();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0]->text(), QString("Meine Texte"));
    QVERIFY(entries[0]->isChecked());
    for (QAction* a : entries) QVERIFY(!a->isEnabled());
  }
};

QTEST_MAIN(TestInterfaceLanguage)
#include "tst_InterfaceLanguage.moc"
