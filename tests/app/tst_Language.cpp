// The interface language file applied to the three windows, the menu entries and named parts it
// addresses, the tool-bar captions in every language, and the message texts read per call.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "app/ToolBarButton.h"
#include "document/ui/FormOpacitySelect.h"
#include "help/ui/FormAbout.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "support/ui/WindowAccess.h"
#include "support/ui/WindowFixture.h"

namespace {

// Every named text of the three windows after the start: captions of actions, menus, buttons
// and labels without a picture.
std::vector<std::pair<QString, QString>> Captions(const TKosmaraWindows& w) {
  // Pairs in a list rather than a map, so that two parts with the same name are both kept and both
  // checked by the caller.
  std::vector<std::pair<QString, QString>> out;
  for (QWidget* window :
       std::initializer_list<QWidget*>{w.FormMain(), w.FormOpacitySelect(), w.FormAbout()}) {
    out.emplace_back(window->objectName(), window->windowTitle());
    // findChildren descends through the whole tree. Parts whose name begins with "qt_" are Qt's
    // own, and separators carry no text, so neither counts as a caption.
    for (QAction* a : window->findChildren<QAction*>())
      if (!a->objectName().isEmpty() && !a->objectName().startsWith("qt_") && !a->isSeparator())
        out.emplace_back(a->objectName(), a->text());
    for (QMenu* m : window->findChildren<QMenu*>())
      if (!m->objectName().isEmpty()) out.emplace_back(m->objectName(), m->title());
    // findChildren also descends into windows owned by this one; comparing b->window() keeps only
    // the buttons that really sit in this window.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
      if (!b->objectName().isEmpty() && !b->objectName().startsWith("qt_") && b->window() == window)
        out.emplace_back(b->objectName(), b->text());
  }
  return out;
}

}  // namespace

// Each test puts the KSLang.ini it needs into the fixture's folder first and calls Start()
// afterwards, because the window texts are taken from the file at the start. Only the message
// texts are read later, which messagesAreReadWhenShown relies on. QObject has to stay the first
// base class, as moc demands.
class TestLanguage : public QObject, TWindowFixture {
  Q_OBJECT

  void UseLanguage(const std::string& source) {
    // Without overwrite_existing, copy_file throws when the folder already holds a KSLang.ini.
    std::filesystem::copy_file(source, folder->File("KSLang.ini"),
                               std::filesystem::copy_options::overwrite_existing);
  }

 private slots:
  // Qt Test calls init and cleanup around every test function and every data row, so each row
  // starts with fresh windows and its own folder.
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  void everyNamedPartExists() {
    TFormMain* f = Start();
    // Searched as plain QObject, so that parts that are not widgets are found too; a missing name
    // gives null, and the message then names it.
    for (const char* name : {"ActionList1", "ImageList1", "ImageList2", "ApplicationEvents1"})
      QVERIFY2(f->findChild<QObject*>(name), name);
    // The menu entries are their actions.
    const std::pair<QAction*, QAction*> entries[] = {
        {Action(f, "ActionOpenImage"), Action(f, "ActionOpenImage")},
        {Action(f, "ActionSaveImage"), Action(f, "ActionSaveImage")},
        {Action(f, "ActionQuit"), Action(f, "ActionQuit")},
        {Action(f, "ActionShowFormOpacitySelect"), Action(f, "ActionShowFormOpacitySelect")},
        {Action(f, "ActionSaveSpot"), Action(f, "ActionSaveSpot")},
        {Action(f, "ActionHelp"), Action(f, "ActionHelp")},
        {Action(f, "ActionContextHelp"), Action(f, "ActionContextHelp")}};
    for (const auto& [entry, action] : entries) QCOMPARE(entry, action);
    const QList<QAction*> edit = Menu(f, "MenuEdit")->actions();
    // The whole list is compared, so an extra entry, a separator or a changed order fails as well
    // as a missing action.
    QCOMPARE(edit, (QList<QAction*>{Action(f, "ActionUndo"), Action(f, "ActionRedo")}));
    QCOMPARE(Action(f, "ActionOpenImage")->text(), QString("Open image"));
  }

  // The menus and the tool bar show the same actions, so that no key has two owners; Undo and
  // Redo keep the menu's own words beside the tool buttons' captions.
  void menusAndToolBarShareOneActionPerCommand() {
    TFormMain* f = Start();
    QCOMPARE(Menu(f, "MenuEdit")->actions(),
             (QList<QAction*>{Action(f, "ActionUndo"), Action(f, "ActionRedo")}));
    QVERIFY(Menu(f, "MenuFile")->actions().contains(Action(f, "ActionOpenImage")));
    QVERIFY(Menu(f, "MenuHelp")->actions().contains(Action(f, "ActionHelp")));
    // The button's text comes from the action's iconText and the menu's from its text. That is how
    // one action can read "Undo" in the menu and "Undo changes" on the tool bar.
    QCOMPARE(ToolButton(f, "ToolButtonUndo")->defaultAction(), Action(f, "ActionUndo"));
    QCOMPARE(Action(f, "ActionUndo")->text(), QString("Undo"));
    QCOMPARE(ToolButton(f, "ToolButtonUndo")->text(), QString("Undo changes"));
    QCOMPARE(Action(f, "ActionOpenImage")->shortcut(), QKeySequence("Ctrl+O"));
    // Maps each key to the name of the first action found with it.
    std::map<QString, QString> owners;
    for (QAction* a : f->findChildren<QAction*>()) {
      if (a->objectName().isEmpty() || a->objectName().startsWith("qt_")) continue;  // the dialogs' own
      for (const QKeySequence& key : a->shortcuts()) {
        // emplace never replaces an entry: for a key already taken, first is false and at points
        // to the earlier owner, so the message can name both actions.
        const auto [at, first] = owners.emplace(key.toString(), a->objectName());
        QVERIFY2(first, qPrintable(key.toString() + ": " + at->second + " and " + a->objectName()));
      }
    }
    // Guards against a hollow pass: had the loop found no shortcuts at all, it would have reported
    // no clash either.
    QVERIFY(owners.count("Ctrl+Z") && owners.count("F1"));
  }

  // Ctrl+O, Ctrl+S, Ctrl+Z, the redo keys, Ctrl+Q and F1 each reach their command once, also while the menu
  // bar has the focus after the menus were used (by the mouse and Escape, or by Alt), after a change of
  // language and in the what's-this mode.
  void shortcutsReachTheirCommandInEveryState_data() {
    QTest::addColumn<QString>("state");
    for (const char* state :
         {"fresh", "menu closed with Escape", "Alt", "after a language change", "what's this"})
      QTest::newRow(state) << state;
  }
  void shortcutsReachTheirCommandInEveryState() {
    QFETCH(QString, state);
    // For a key with two owners Qt only logs a warning and triggers neither action; this turns the
    // warning into a failure of the running row.
    QTest::failOnWarning(QRegularExpression("Ambiguous shortcut"));
    // Done before the start, so that the row with the language change finds "Deutsch" and
    // "English" in the language menu.
    folder->UseBundledLanguages();
    TFormMain* f = Start();
    f->activateWindow();
    // Shortcuts work only in the active window, and activation may arrive later than the call that
    // asks for it.
    QVERIFY(QTest::qWaitForWindowActive(f));
    QVERIFY(OpenPicture(WorkingPortrait()));
    // Redo is listed three times because it answers to three keys, each of which is tried
    // separately.
    const std::pair<QKeySequence, QAction*> keys[] = {{QKeySequence("Ctrl+O"), Action(f, "ActionOpenImage")},
                                                      {QKeySequence("Ctrl+S"), Action(f, "ActionSaveImage")},
                                                      {QKeySequence("Ctrl+Z"), Action(f, "ActionUndo")},
                                                      {QKeySequence("Ctrl+R"), Action(f, "ActionRedo")},
                                                      {QKeySequence("Ctrl+Y"), Action(f, "ActionRedo")},
                                                      {QKeySequence("Ctrl+Shift+Z"), Action(f, "ActionRedo")},
                                                      {QKeySequence("Ctrl+Q"), Action(f, "ActionQuit")},
                                                      {QKeySequence("F1"), Action(f, "ActionHelp")}};
    for (const auto& [key, action] : keys) {
      // Cuts all receivers of the signal, including those the window connected itself. The spies
      // further down are attached later and so still count. The help and language actions are not
      // in the list and keep working, as two of the states need them.
      QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);  // no dialogs: only the count
      // A disabled action ignores its shortcut, and with nothing painted there may be nothing to
      // undo or redo.
      action->setEnabled(true);
    }
    QMenuBar* bar = f->menuBar();
    if (state == "menu closed with Escape") {
      QTest::mouseClick(bar, Qt::LeftButton, {},
                        bar->actionGeometry(Menu(f, "MenuFile")->menuAction()).center());
      QTRY_VERIFY(QApplication::activePopupWidget());
      // While a menu is open the keys belong to the popup, so Escape goes there and not to the
      // main window.
      QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
      QTRY_VERIFY(!QApplication::activePopupWidget());
      // Checks the premise of this row: if the focus had left the menu bar, the keys would be
      // tried in much the same state as "fresh".
      QCOMPARE(QApplication::focusWidget(), bar);
    } else if (state == "Alt") {
      Key(Qt::Key_Alt);
      QCOMPARE(QApplication::focusWidget(), bar);
    } else if (state == "after a language change") {
      // A language change fills the menu anew: the entry is found first, then triggered.
      const auto choose = [&](const QString& name) {
        // Fetched anew on each call, since pointers kept from before a change of language may no
        // longer be valid.
        const QList<QAction*> entries = Menu(f, "MenuLanguage")->actions();
        const auto entry =
            std::find_if(entries.begin(), entries.end(), [&](QAction* a) { return a->text() == name; });
        // A failing QVERIFY leaves only the lambda, not the test; the failure is recorded all the
        // same, and the missing entry is not dereferenced.
        QVERIFY(entry != entries.end());
        (*entry)->trigger();
      };
      choose("Deutsch");
      // Proves that German really was applied before the switch back to English.
      QCOMPARE(Menu(f, "MenuFile")->title(), QString("Datei"));
      choose("English");
    } else if (state == "what's this") {
      Action(f, "ActionContextHelp")->trigger();
      QVERIFY(InHelpMode(f));
    }
    for (const auto& [key, action] : keys) {
      // A new spy for each key starts at zero, so Ctrl+R, Ctrl+Y and Ctrl+Shift+Z are counted
      // apart although they share one action. A count of 0 means the key was swallowed, 2 that it
      // was delivered twice.
      QSignalSpy triggered(action, &QAction::triggered);
      QTest::keySequence(f, key);
      QVERIFY2(triggered.count() == 1, qPrintable(key.toString() + " in state " + state));
    }
    // The override cursor belongs to the application, not to the window, so it would outlast this
    // row if it were not taken back here.
    if (InHelpMode(f)) {
      SetHelpMode(f, false);
      QApplication::restoreOverrideCursor();
    }
  }

  void withoutALanguageFileTheBuiltInTextsStand() {
    DeleteFile(folder->File("KSLang.ini"));
    TFormMain* f = Start();
    QVERIFY(!LanguageFileRead(f));
    // Without a file the icon text is still the component's name.
    // bundledLanguagesReplaceEveryPlaceholder looks for such leftovers by the prefix "Action".
    QCOMPARE(Action(f, "ActionRedo")->iconText(), QString("ActionRedo"));
    QCOMPARE(Action(f, "ActionUndo")->text(), QString("Undo"));
    QCOMPARE(windows->FormOpacitySelect()->windowTitle(), QString("Compare before and after"));
    QCOMPARE(windows->FormAbout()->ButtonOk->text(), QString("Ok"));
  }

  void windowTextsFromTheFile() {
    // Mixes entries that must work with entries that must be ignored: section and key names in
    // other cases, an empty value, an unknown component, a part that has no caption, and keys that
    // name another window than their section.
    folder->Write("KSLang.ini",
                  "[formmain]\n"
                  "formmain.caption=Main window\n"
                  "FormMain.ActionOpenImage.Caption=\n"
                  "FormMain.ActionOpenImage.Hint=Opens a photograph\n"
                  "FORMMAIN.ACTIONREDO.CAPTION=Redo it\n"
                  "FormMain.MenuUndo.Caption=Take back\n"
                  "FormMain.NoSuchComponent.Caption=nothing\n"
                  "FormMain.CoolBar1.Caption=a frame has no caption\n"
                  "FormMain.LabelZoom.Caption=Magnify\n"
                  "FormMain.GaugeBarZoom.Hint=Zoom hint\n"
                  "FormMain.FormOpacitySelect.Caption=not a component of the main window\n"
                  "[FormOpacitySelect]\n"
                  "FormOpacitySelect.CheckBoxAnimate.Caption=Animate\n"
                  "FormMain.CheckBoxAnimate.Caption=wrong window\n"
                  "[FormAbout]\n"
                  "FormAbout.Caption=About it\n"
                  "FormAbout.ButtonOk.Caption=Close\n");
    TFormMain* f = Start();
    QVERIFY(LanguageFileRead(f));
    QCOMPARE(f->windowTitle(), QString("Main window"));
    // The empty Caption in the file leaves the built-in text standing.
    QCOMPARE(Action(f, "ActionOpenImage")->text(), QString("Open image"));
    QCOMPARE(ToolButton(f, "ToolButtonOpen")->text(), QString("Open image"));
    QCOMPARE(Action(f, "ActionOpenImage")->toolTip(), QString("Opens a photograph"));
    // The Caption of ActionRedo goes to the icon text, and so to the tool button, while the menu
    // text stays "Redo". The menu's words have keys of their own, such as MenuUndo for "Take
    // back".
    QCOMPARE(Action(f, "ActionRedo")->iconText(), QString("Redo it"));
    QCOMPARE(ToolButton(f, "ToolButtonRedo")->text(), QString("Redo it"));
    QCOMPARE(Action(f, "ActionRedo")->text(), QString("Redo"));
    QCOMPARE(Action(f, "ActionUndo")->text(), QString("Take back"));
    QCOMPARE(Label(f, "LabelZoom")->text(), QString("Magnify"));
    QCOMPARE(f->findChild<QWidget*>("GaugeBarZoom")->toolTip(), QString("Zoom hint"));
    // The title stays because its only entry stands under the main window's section and prefix.
    QCOMPARE(windows->FormOpacitySelect()->windowTitle(), QString("Compare before and after"));
    QCOMPARE(windows->FormOpacitySelect()->CheckBoxAnimate->text(), QString("Animate"));
    QCOMPARE(windows->FormAbout()->windowTitle(), QString("About it"));
    QCOMPARE(windows->FormAbout()->ButtonOk->text(), QString("Close"));
    QVERIFY(f->close());
    QVERIFY(!LanguageFileRead(f));  // kept from the first show to the close
  }

  void multiLineBoxLines() {
    QWidget window;
    window.setObjectName("FormTest");
    // Four lines, addressed as lines[0] to lines[3].
    auto* memo = new QPlainTextEdit("one\ntwo\nthree\nfour", &window);
    memo->setObjectName("Memo1");
    TSandbox box;
    const TMemIniFile ini(box.Write("KSLang.ini",
                                    "[FormTest]\n"
                                    "FormTest.Memo1.lines[0]=\n"
                                    "FormTest.Memo1.lines[1]=fsdef\n"
                                    "FormTest.Memo1.lines[3]=Four\n"
                                    "FormTest.Memo1.lines[4]=beyond the last line\n"));
    // The list may contain a null window, which is passed over. The object name "FormTest" is what
    // ties the window to its section.
    TFormMain::TranslateComponents({&window, nullptr}, ini);
    QCOMPARE(memo->toPlainText(), QString("\ntwo\nthree\nFour"));
  }

  void labelsWithAPictureAndUnknownPropertiesStay() {
    QLabel picture;
    // A QLabel shows either a picture or a text, and setting a text would drop the picture.
    picture.setPixmap(QPixmap(4, 4));
    TFormMain::SetTextProperty(&picture, "Caption", "text");
    QVERIFY(picture.text().isEmpty());
    QLabel label("old");
    TFormMain::SetTextProperty(&label, "Caption", "");
    TFormMain::SetTextProperty(&label, "Width", "12");
    QCOMPARE(label.text(), QString("old"));
    // Nothing to compare afterwards: the call only has to survive a null object.
    TFormMain::SetTextProperty(nullptr, "Caption", "x");
  }

  void bundledLanguagesReplaceEveryPlaceholder_data() {
    QTest::addColumn<QString>("file");
    // The expected Undo text shows that the row's own file was used and not some other one.
    QTest::addColumn<QString>("undo");
    QTest::newRow("English") << "KSLang.ini"
                             << "Undo";
    QTest::newRow("German") << "lang/KSLang-de.ini"
                            << "Rückgängig";
  }
  void bundledLanguagesReplaceEveryPlaceholder() {
    QFETCH(QString, file);
    QFETCH(QString, undo);
    UseLanguage(DataDir() + file.toStdString());
    Start();
    for (const auto& [name, text] : Captions(*windows)) {
      // The status panels alone may be empty.
      QVERIFY2(!text.isEmpty() || name.startsWith("StatusPanel"), qPrintable(name));
      QVERIFY2(!text.startsWith("Action"), qPrintable(name + ": " + text));
    }
    QCOMPARE(Action(windows->FormMain(), "ActionUndo")->text(), undo);
    for (TToolBarButton* b : windows->FormMain()->findChildren<TToolBarButton*>())
      QVERIFY2(b->CaptionShownWhole(), qPrintable(b->text()));
  }

  void germanFileHasEveryKeyOfTheEnglishOne() {
    const TIniFile english(DataDir() + "KSLang.ini");
    const TIniFile german(DataDir() + "lang/KSLang-de.ini");
    // Compared in both directions: a section or key that only the German file has fails too.
    QCOMPARE(german.ReadSections(), english.ReadSections());
    for (const std::string& section : english.ReadSections()) {
      QCOMPARE(german.ReadSection(section), english.ReadSection(section));
      // The default "" makes a missing key and an empty translation fail alike.
      for (const std::string& key : english.ReadSection(section))
        QVERIFY2(!german.ReadString(section, key, "").empty(), key.c_str());
    }
    for (const char* key : {"ConfirmClose", "NoPalette", "PaletteCorrupt", "NoDiskSpace", "TheFile",
                            "InvalidFormat", "ExchangeWithoutImage", "ExchangeFileMissing"}) {
      // A text equal to its key would be no better than a missing entry, since a message without
      // an entry shows its key.
      const std::string text = english.ReadString("Messages", key, "");
      QVERIFY2(!text.empty() && text != key && text.find("OM167") == std::string::npos, key);
    }
  }

  void toolBarCaptionsAreNeverCut() {
    DeleteFile(folder->File("KSLang.ini"));
    TFormMain* f = Start();
    QCOMPARE(ToolButton(f, "ToolButtonUndo")->text(), QString("Undo changes"));
    for (TToolBarButton* b : {ToolButton(f, "ToolButtonOpen"), ToolButton(f, "ToolButtonSave"),
                              ToolButton(f, "ToolButtonUndo"), ToolButton(f, "ToolButtonRedo")})
      QVERIFY2(b->CaptionShownWhole(), qPrintable(b->text()));
    // A longer caption is made to fit by a smaller font, not by cutting the text.
    Action(f, "ActionUndo")->setIconText("Undo the changes");
    QVERIFY(ToolButton(f, "ToolButtonUndo")->CaptionShownWhole());
    QVERIFY(ToolButton(f, "ToolButtonUndo")->font().pixelSize() < f->font().pixelSize());
    Action(f, "ActionUndo")->setIconText("Undo");
    // The font size is worked out again for each caption, so a short one after a long one gets the
    // full size back.
    QCOMPARE(ToolButton(f, "ToolButtonUndo")->font().pixelSize(), f->font().pixelSize());
  }

  // The captions under the sliders show whole in every language: each label is as large as its
  // text needs, and neither its panel nor the tool bar or its band cuts it off. (The build runs
  // this once more at a scale factor of 2.)
  void sliderCaptionsAreNeverCut_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("spotSize");
    QTest::newRow("English") << "KSLang.ini"
                             << "Spot size";
    QTest::newRow("German") << "lang/KSLang-de.ini"
                            << "Pinselgröße";
  }
  void sliderCaptionsAreNeverCut() {
    QFETCH(QString, file);
    QFETCH(QString, spotSize);
    UseLanguage(DataDir() + file.toStdString());
    TFormMain* f = Start();
    // The start clamps the window to the screen, which offscreen at a scale of 2 is too narrow for
    // the tool bar; the captions are checked at the default size.
    f->resize(1024, 768);
    // The new size reaches the labels only once the pending layout events have been handled.
    QCoreApplication::processEvents();
    QCOMPARE(Label(f, "LabelSpotSize")->text(), spotSize);
    for (QLabel* l : {Label(f, "LabelZoom"), Label(f, "LabelSpotSize"), Label(f, "LabelSpotIntesity")}) {
      const QSize needed = l->sizeHint();
      QVERIFY2(l->height() >= needed.height() && l->width() >= needed.width(), qPrintable(l->text()));
      // visibleRegion leaves out whatever a parent cuts off, so equality with the full rectangle
      // covers the panel, the band and the tool bar at once.
      QCOMPARE(l->visibleRegion(), QRegion(l->rect()));
    }
  }

  void messagesAreReadWhenShown() {
    // Has no entry for ConfirmClose, so the first question shows the key itself.
    folder->Write("KSLang.ini", "[Messages]\nNoDiskSpace=Low\n");
    TFormMain* f = Start();
    EditDocument(f).isEdited = true;
    // One answer for each of the two attempts to close; Cancel keeps the window open for the
    // second.
    services->Answers = {TModalResult::mrCancel, TModalResult::mrCancel};
    QVERIFY(!f->close());
    QCOMPARE(services->Messages.back().Text, std::string("ConfirmClose"));
    // Rewritten while the program runs: the new text appears without a restart, so it was not kept
    // from the start. The lower-case names are found as well.
    folder->Write("KSLang.ini", "[messages]\nconfirmclose=Save first?\n");
    QVERIFY(!f->close());
    QCOMPARE(services->Messages.back().Text, std::string("Save first?"));
    // Both answers are used up, so the document must no longer count as edited when the window is
    // finally closed.
    EditDocument(f).isEdited = false;
  }
};

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestLanguage)
#include "tst_Language.moc"
