// The edit history through the main window on the offscreen platform: strokes ended by the
// mouse, undo and redo through their actions, the history files, and the faults that must leave
// the edit state as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QStatusBar>
#include <QWindow>
#include <QtTest>
#include <cstring>
#include <memory>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "document/History.h"
#include "platform/core/Files.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/ImgView32.h"
#include "support/BitmapCompare.h"
#include "support/PictureFiles.h"
#include "support/WriteFault.h"
#include "support/ui/WindowAccess.h"
#include "support/ui/WindowFixture.h"

class TestHistory : public QObject, TWindowFixture {
  Q_OBJECT

  TFormMain* f = nullptr;
  int strokes = 0;

  // A stroke over the picture: press, paint, release. The paint is a square of its own colour
  // written into the drawing layer, so that every state differs from the others.
  void Stroke(Qt::MouseButton button = Qt::LeftButton) {
    QWidget* vp = View(f)->viewport();
    QTest::mousePress(vp, button, Qt::NoModifier, QPoint(20, 20));
    Paint();
    QTest::mouseRelease(vp, button, Qt::NoModifier, QPoint(20, 20));
    QCoreApplication::processEvents();
  }
  void Paint() {
    ++strokes;
    DrawingLayer(f)->Bitmap().FillRectS(10 * strokes, 10, 10 * strokes + 30, 60,
                                        Color32(uint8_t(40 * strokes), 90, 200));
  }
  TBitmap32 Shown() const {
    TBitmap32 b;
    b.Assign(DrawingLayer(f)->Bitmap());
    return b;
  }
  std::string File(int n) const {
    return f->Document().HistoryFolder() + "KOSMtmpBMP" + std::to_string(n) + ".bmp";
  }
  // The edit state a failed step must leave as it was.
  struct TSnapshot {
    uint16_t Count, MaxCount;
    std::vector<std::string> Files;
    TBitmap32 Layer, Work;
    bool Saved;
    size_t Records;
  };
  TSnapshot Snapshot() const {
    TBitmap32 work;
    work.Assign(f->Document().Bmp32WORK);
    return {
        f->Document().EditCount(), f->Document().EditMaxCount(), f->Document().History().FileList(), Shown(),
        std::move(work),           f->Document().isSaved,        f->Document().HistoryRecord.size()};
  }
  void ExpectUnchanged(const TSnapshot& was) const {
    QCOMPARE(f->Document().EditCount(), was.Count);
    QCOMPARE(f->Document().EditMaxCount(), was.MaxCount);
    VERIFY_SAME_BITMAP(was.Layer, Shown());
    VERIFY_SAME_BITMAP(was.Work, f->Document().Bmp32WORK);
    QCOMPARE(f->Document().isSaved, was.Saved);
    QCOMPARE(f->Document().HistoryRecord.size(), was.Records);
    ExpectEnabling();
  }
  // Exactly one new message since count: an error naming the history file and the reason.
  void ExpectOneError(size_t count, int n, const char* reason) const {
    QCOMPARE(services->Messages.size(), count + 1);
    const TRecordedMessage& m = services->Messages.back();
    QCOMPARE(m.Type, TMsgDlgType::mtError);
    QVERIFY2(m.Text.find("KOSMtmpBMP" + std::to_string(n) + ".bmp") != std::string::npos, m.Text.c_str());
    QVERIFY2(m.Text.find(reason) != std::string::npos, m.Text.c_str());
  }
  // Undoes to state 0 and redoes to the newest state, comparing each picture with states.
  void ExpectWalk(const std::vector<TBitmap32>& states) {
    const size_t messages = services->Messages.size();
    while (f->Document().EditCount() > 0) {
      Action(f, "ActionUndo")->trigger();
      VERIFY_SAME_BITMAP(states[f->Document().EditCount()], Shown());
    }
    while (f->Document().EditCount() < f->Document().EditMaxCount()) {
      Action(f, "ActionRedo")->trigger();
      VERIFY_SAME_BITMAP(states[f->Document().EditCount()], Shown());
    }
    QCOMPARE(size_t(f->Document().EditCount()) + 1, states.size());
    QCOMPARE(services->Messages.size(), messages);
  }
  // No file of a failed write is left in the history folder.
  void ExpectNoStrayFiles() const { QVERIFY(FindFiles(f->Document().HistoryFolder(), ".*").empty()); }

  void ExpectEnabling() const {
    QCOMPARE(Action(f, "ActionUndo")->isEnabled(), f->Document().EditCount() > 0);
    QCOMPARE(Action(f, "ActionRedo")->isEnabled(), f->Document().EditCount() < f->Document().EditMaxCount());
    QCOMPARE(Action(f, "ActionShowUsedProducts")->isEnabled(), f->Document().EditMaxCount() > 0);
  }

 private slots:
  void init() {
    SetUp();
    f = Start();
    QVERIFY(OpenPicture(SamplePortraitFile()));
    EditDocument(f).isSaved = true;  // as after an open from the dialog
    strokes = 0;
  }
  void cleanup() { TearDown(); }

  void threeStrokesThreeUndosThreeRedos() {
    std::vector<TBitmap32> states{Shown()};
    for (int i = 0; i < 3; ++i) {
      Stroke();
      states.push_back(Shown());
      QCOMPARE(int(f->Document().EditCount()), i + 1);
      ExpectEnabling();
    }
    QVERIFY(f->Document().isEdited && !f->Document().isSaved);
    QCOMPARE(f->Document().History().FileList(), (std::vector<std::string>{File(0), File(1), File(2)}));
    QVERIFY(!FileExists(File(3)));
    QCOMPARE(f->Document().HistoryRecord.size(), size_t(3));
    QVERIFY(!f->Document().HistoryRecord[0].Caption.empty());

    for (int expected : {2, 1, 0}) {
      EditDocument(f).isSaved = true;
      Action(f, "ActionUndo")->trigger();
      QCOMPARE(int(f->Document().EditCount()), expected);
      VERIFY_SAME_BITMAP(states[size_t(expected)], Shown());
      VERIFY_SAME_BITMAP(states[size_t(expected)], f->Document().Bmp32WORK);
      QCOMPARE(f->Document().isSaved, expected == 0);  // only the picture as opened is saved
      ExpectEnabling();
    }
    QCOMPARE(f->Document().History().FileList().back(), File(3));  // written at the first undo
    QVERIFY(!Action(f, "ActionUndo")->isEnabled());

    for (int expected : {1, 2, 3}) {
      Action(f, "ActionRedo")->trigger();
      QCOMPARE(int(f->Document().EditCount()), expected);
      VERIFY_SAME_BITMAP(states[size_t(expected)], Shown());
      ExpectEnabling();
    }
    QCOMPARE(int(f->Document().EditMaxCount()), 3);
    QVERIFY(services->Messages.empty());
  }

  // Real key presses: Ctrl+Z undoes, and each of the redo keys redoes one step.
  void redoKeys_data() {
    QTest::addColumn<QKeySequence>("key");
    for (const char* key : {"Ctrl+R", "Ctrl+Y", "Ctrl+Shift+Z"}) QTest::newRow(key) << QKeySequence(key);
  }
  void redoKeys() {
    QFETCH(QKeySequence, key);
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    Stroke();
    const TBitmap32 one = Shown();
    Stroke();
    QTest::keySequence(f, QKeySequence("Ctrl+Z"));
    QTest::keySequence(f, QKeySequence("Ctrl+Z"));
    QCOMPARE(int(f->Document().EditCount()), 0);
    QTest::keySequence(View(f), key);
    QCOMPARE(int(f->Document().EditCount()), 1);
    VERIFY_SAME_BITMAP(one, Shown());
    QTest::keySequence(f, key);
    QCOMPARE(int(f->Document().EditCount()), 2);
    QTest::keySequence(f, key);  // nothing left to redo
    QCOMPARE(int(f->Document().EditCount()), 2);
    QVERIFY(services->Messages.empty());
  }

  void strokeAfterTwoUndosGivesUpTheRedoBranch() {
    for (int i = 0; i < 3; ++i) Stroke();
    Action(f, "ActionUndo")->trigger();
    Action(f, "ActionUndo")->trigger();
    Stroke();
    QCOMPARE(int(f->Document().EditCount()), 2);
    QCOMPARE(int(f->Document().EditMaxCount()), 2);
    QVERIFY(!Action(f, "ActionRedo")->isEnabled());
    QCOMPARE(std::count(f->Document().History().FileList().begin(), f->Document().History().FileList().end(),
                        File(1)),
             2L);
    QCOMPARE(f->Document().HistoryRecord.size(), size_t(2));
  }

  void undoAfterOneStrokeShowsThePictureAsLoadedAndCloseAsksNothing() {
    Stroke();
    Action(f, "ActionUndo")->trigger();
    VERIFY_SAME_BITMAP(f->Document().Bmp32ORIG, Shown());
    QVERIFY(!Action(f, "ActionUndo")->isEnabled());
    QVERIFY(Action(f, "ActionRedo")->isEnabled());
    QVERIFY(f->FormCloseQuery());
    QVERIFY(services->Messages.empty());
    // The stroke redone is unsaved work again.
    Action(f, "ActionRedo")->trigger();
    services->Answers = {TModalResult::mrCancel};
    QVERIFY(!f->close());
    QCOMPARE(services->Messages.back().Type, TMsgDlgType::mtConfirmation);
    QCOMPARE(services->Messages.back().Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
  }

  // The title names the file and marks unsaved work: a stroke marks it, a save clears it, and an
  // undo or redo back to the state saved clears it again, where closing asks nothing. The status
  // bar names the file saved.
  void titleMarksUnsavedWork() {
    f->OpenChosenPicture(WorkingPortrait("photo [*].bmp"));
    QTRY_VERIFY(View(f)->isEnabled());  // the pause after opening
    const QString saved = "photo [*].bmp - Kosmara", unsaved = "photo [*].bmp * - Kosmara";
    const auto title = [this] { return f->windowHandle()->title(); };
    QCOMPARE(title(), saved);
    Stroke();
    QCOMPARE(title(), unsaved);
    Stroke();
    QVERIFY(SaveAs(folder->File("retouched.png")));
    QCOMPARE(title(), saved);
    QCOMPARE(StatusBarOf(f)->currentMessage(), QString("Saved as \"retouched.png\"."));
    Action(f, "ActionUndo")->trigger();
    QCOMPARE(title(), unsaved);
    Action(f, "ActionUndo")->trigger();  // the picture as opened is no longer the one saved
    QCOMPARE(title(), unsaved);
    Action(f, "ActionRedo")->trigger();
    Action(f, "ActionRedo")->trigger();
    QCOMPARE(title(), saved);
    QVERIFY(f->FormCloseQuery());
    Stroke();
    QCOMPARE(title(), unsaved);
    Action(f, "ActionUndo")->trigger();
    QCOMPARE(title(), saved);
    // A stroke after an undo gives up the state saved: nothing leads back to it.
    Action(f, "ActionUndo")->trigger();
    Stroke();
    Action(f, "ActionUndo")->trigger();
    QCOMPARE(title(), unsaved);
    Action(f, "ActionRedo")->trigger();
    QCOMPARE(title(), unsaved);
    QVERIFY(services->Messages.empty());
  }

  void rightButtonStrokeIsOneStepWithoutProduct() {
    Stroke(Qt::RightButton);
    QCOMPARE(int(f->Document().EditCount()), 1);
    QCOMPARE(f->Document().HistoryRecord.size(), size_t(1));  // the step's entry, which lists nothing
    QVERIFY(f->Document().HistoryRecord[0].Caption.empty());
    Stroke(Qt::LeftButton);
    QCOMPARE(int(f->Document().EditCount()), 2);
    QCOMPARE(f->Document().HistoryRecord.size(), size_t(2));
    QVERIFY(f->Document().HistoryRecord[0].Caption.empty());
    QVERIFY(!f->Document().HistoryRecord[1].Caption.empty());
    Action(f, "ActionUndo")->trigger();
    Action(f, "ActionUndo")->trigger();
    VERIFY_SAME_BITMAP(f->Document().Bmp32ORIG, Shown());  // two undos for two strokes
  }

  void strokeStillHeldEndsBeforeUndo() {
    Stroke();
    const TBitmap32 one = Shown();
    QWidget* vp = View(f)->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    Paint();
    const TBitmap32 painted = Shown();
    Action(f, "ActionUndo")->trigger();  // Ctrl+Z with the button still down
    QCOMPARE(int(f->Document().EditCount()), 1);
    QCOMPARE(int(f->Document().EditMaxCount()), 2);
    VERIFY_SAME_BITMAP(one, Shown());
    QCOMPARE(f->Document().HistoryRecord.size(), size_t(2));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(int(f->Document().EditMaxCount()), 2);  // the release makes no second step
    QVERIFY(Action(f, "ActionRedo")->isEnabled());
    Action(f, "ActionRedo")->trigger();
    VERIFY_SAME_BITMAP(painted, Shown());
  }

  void damagedHistoryFileLeavesEverythingAsItWas() {
    Stroke();
    Stroke();
    Action(f, "ActionUndo")->trigger();
    folder->Write("damaged", "");
    QFile::remove(QString::fromStdString(File(0)));
    QVERIFY(QFile::copy(QString::fromStdString(folder->File("damaged")), QString::fromStdString(File(0))));
    const TBitmap32 shown = Shown();
    EditDocument(f).isSaved = true;
    Action(f, "ActionUndo")->trigger();
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtError);
    QVERIFY(services->Messages[0].Text.find("KOSMtmpBMP0.bmp") != std::string::npos);
    QCOMPARE(int(f->Document().EditCount()), 1);
    QCOMPARE(int(f->Document().EditMaxCount()), 2);
    VERIFY_SAME_BITMAP(shown, Shown());
    QVERIFY(f->Document().isSaved);
    ExpectEnabling();
    Action(f, "ActionRedo")->trigger();  // the other direction still works
    QCOMPARE(int(f->Document().EditCount()), 2);
  }

  void strokeWhoseFileCannotBeWrittenStaysInThePicture() {
    Stroke();
    const TBitmap32 one = Shown();
    QVERIFY(QDir().mkdir(QString::fromStdString(File(1))));  // in the way of the next file
    EditDocument(f).isSaved = true;
    Stroke();
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtError);
    QVERIFY(services->Messages[0].Text.find("KOSMtmpBMP1.bmp") != std::string::npos);
    QCOMPARE(int(f->Document().EditCount()), 1);
    QCOMPARE(f->Document().HistoryRecord.size(), size_t(1));
    QVERIFY(!f->Document().isSaved);  // the picture did change
    QVERIFY(!BitmapDifference(one, Shown()).empty());

    QVERIFY(QDir().rmdir(QString::fromStdString(File(1))));
    Stroke();
    QCOMPARE(int(f->Document().EditCount()), 2);
    Action(f, "ActionUndo")->trigger();
    VERIFY_SAME_BITMAP(one, Shown());  // both later strokes went into the second step
  }

  void strokeEndInAFullOrUnwritableFolder_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    QTest::newRow("full while writing") << int(TWriteStep::Write) << ENOSPC;
    QTest::newRow("full at close") << int(TWriteStep::Close) << EDQUOT;
    QTest::newRow("unwritable folder") << int(TWriteStep::Create) << EACCES;
    QTest::newRow("read-only file system") << int(TWriteStep::Create) << EROFS;
    QTest::newRow("rename refused") << int(TWriteStep::Rename) << EACCES;
  }
  void strokeEndInAFullOrUnwritableFolder() {
    QFETCH(int, step);
    QFETCH(int, error);
    std::vector<TBitmap32> states{Shown()};
    for (int i = 0; i < 2; ++i) {
      Stroke();
      states.push_back(Shown());
    }
    const std::string written0 = ReadWholeFile(File(0)), written1 = ReadWholeFile(File(1));
    {
      TWriteFaultScope fault(TWriteStep(step), error);
      EditDocument(f).isSaved = true;
      TSnapshot was = Snapshot();
      Stroke();
      states.push_back(Shown());
      ExpectOneError(0, 2, SystemErrorText(error).c_str());
      was.Layer.Assign(Shown());  // the stroke stays in the picture
      was.Saved = false;          // which has changed
      ExpectUnchanged(was);
      QCOMPARE(f->Document().History().FileList(), was.Files);
      QVERIFY(!FileExists(File(2)));

      // Undo first tries again to keep the stroke; it fails the same way and undoes nothing.
      Action(f, "ActionUndo")->trigger();
      ExpectOneError(1, 2, SystemErrorText(error).c_str());
      ExpectUnchanged(was);
      ExpectNoStrayFiles();
    }
    QCOMPARE(ReadWholeFile(File(0)), written0);  // steps already written are untouched
    QCOMPARE(ReadWholeFile(File(1)), written1);
    // With room again the next undo takes the stroke as step 3, then undoes it.
    Action(f, "ActionUndo")->trigger();
    QCOMPARE(int(f->Document().EditMaxCount()), 3);
    QCOMPARE(int(f->Document().EditCount()), 2);
    ExpectWalk(states);
  }

  void undoFromTheNewestStateInAFullFolder() {
    std::vector<TBitmap32> states{Shown()};
    for (int i = 0; i < 2; ++i) {
      Stroke();
      states.push_back(Shown());
    }
    {
      TWriteFaultScope fault(TWriteStep::Write, ENOSPC);
      EditDocument(f).isSaved = true;
      const TSnapshot was = Snapshot();
      Action(f, "ActionUndo")->trigger();  // state 2 must be written before it can be left
      ExpectOneError(0, 2, SystemErrorText(ENOSPC).c_str());
      ExpectUnchanged(was);
      ExpectNoStrayFiles();
    }
    ExpectWalk(states);
  }

  void undoAndRedoBelowTheNewestStateNeedNoRoom() {
    std::vector<TBitmap32> states{Shown()};
    for (int i = 0; i < 3; ++i) {
      Stroke();
      states.push_back(Shown());
    }
    Action(f, "ActionUndo")->trigger();
    Action(f, "ActionUndo")->trigger();
    TWriteFaultScope fault([](TWriteStep, const std::string&) { return ENOSPC; });
    for (QAction* step : {Action(f, "ActionRedo"), Action(f, "ActionUndo"), Action(f, "ActionUndo"),
                          Action(f, "ActionRedo")}) {
      step->trigger();
      VERIFY_SAME_BITMAP(states[f->Document().EditCount()], Shown());
    }
    QCOMPARE(int(f->Document().EditCount()), 1);
    QVERIFY(services->Messages.empty());

    // A stroke below the newest state cannot be written: a redo must not replace it with the
    // old branch, nor an undo drop it.
    Stroke();
    QCOMPARE(services->Messages.size(), size_t(1));
    const TSnapshot was = Snapshot();
    Action(f, "ActionRedo")->trigger();
    Action(f, "ActionUndo")->trigger();
    QCOMPARE(services->Messages.size(), size_t(3));
    ExpectUnchanged(was);
    QCOMPARE(int(f->Document().EditMaxCount()), 3);
  }

  void historyFileChangedBehindTheWindowIsRefused_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("forward");
    for (const char* change :
         {"truncated", "longer", "wrong header", "link to a state", "link elsewhere", "pipe"}) {
      QTest::newRow((std::string("undo, ") + change).c_str()) << QString(change) << false;
      QTest::newRow((std::string("redo, ") + change).c_str()) << QString(change) << true;
    }
  }
  void historyFileChangedBehindTheWindowIsRefused() {
    QFETCH(QString, change);
    QFETCH(bool, forward);
    for (int i = 0; i < 3; ++i) Stroke();
    Action(f, "ActionUndo")->trigger();  // state 2 shown, files 0 to 3 written
    const int n = forward ? 3 : 1;
    const std::string name = File(n);
    std::string bytes = ReadWholeFile(name);
    const std::string other = folder->Write("copy.bmp", ReadWholeFile(File(0)));
    QVERIFY(DeleteFile(name));
    if (change == "truncated") {
      folder->Write("changed", bytes.substr(0, bytes.size() - 1));
    } else if (change == "longer") {
      folder->Write("changed", bytes + "more");
    } else if (change == "wrong header") {
      bytes[28] = 24;  // 24 bits per pixel: the same file read another way
      folder->Write("changed", bytes);
    }
    if (change == "link to a state")
      QCOMPARE(::symlink(File(0).c_str(), name.c_str()), 0);
    else if (change == "link elsewhere")
      QCOMPARE(::symlink(other.c_str(), name.c_str()), 0);
    else if (change == "pipe")
      QCOMPARE(::mkfifo(name.c_str(), 0600), 0);
    else
      QCOMPARE(::rename(folder->File("changed").c_str(), name.c_str()), 0);

    EditDocument(f).isSaved = true;
    const TSnapshot was = Snapshot();
    (forward ? Action(f, "ActionRedo") : Action(f, "ActionUndo"))->trigger();
    ExpectOneError(0, n, "");
    ExpectUnchanged(was);
  }

  void fullHistoryKeepsPaintingWithOneMessage() {
    Stroke();
    // As if 65533 more strokes had been made: the file of state 65533 holds the picture now.
    THistory(f->Document().HistoryFolder()).WriteState(65533, f->Document().Bmp32WORK);
    EditDocument(f).History().Start(65534, 65534);
    Stroke();
    QCOMPARE(int(f->Document().EditCount()), 65535);
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtWarning);
    Stroke();
    const TBitmap32 newest = Shown();
    QCOMPARE(int(f->Document().EditCount()), 65535);
    QCOMPARE(int(f->Document().EditMaxCount()), 65535);
    QCOMPARE(services->Messages.size(), size_t(1));
    VERIFY_SAME_BITMAP(newest, f->Document().Bmp32WORK);
    Action(f, "ActionUndo")->trigger();
    QCOMPARE(int(f->Document().EditCount()), 65534);
    Action(f, "ActionRedo")->trigger();
    VERIFY_SAME_BITMAP(newest, Shown());  // the last two strokes came back together
  }

  void glossMarksAreClearedOnlyForGlossProducts() {
    EditBrush(f).Gloss = 0;
    EditDocument(f).aGlossMatrix(3, 4) = 1;
    Stroke();
    QCOMPARE(int(f->Document().aGlossMatrix(3, 4)), 1);
    EditBrush(f).Gloss = 20;
    Stroke();
    QCOMPARE(int(f->Document().aGlossMatrix(3, 4)), 0);
  }

  void openingClearsTheHistoryFilesOfThisInstanceOnly() {
    Stroke();
    folder->Write("other", "");
    const std::string page = f->Document().HistoryFolder() + "KOSMtmpBMPhtml.html";
    QVERIFY(QFile::copy(QString::fromStdString(folder->File("other")), QString::fromStdString(page)));

    TKosmaraWindows second(source, folder->Path());  // another instance starts
    TFormMain* g = second.FormMain();
    QVERIFY(g->Document().HistoryFolder() != f->Document().HistoryFolder());
    QVERIFY(FileExists(File(0)) && FileExists(page));

    QVERIFY(OpenPicture(SamplePortraitFile()));
    QVERIFY(!FileExists(File(0)) && !FileExists(page));
    QVERIFY(f->Document().History().FileList().empty());
    QCOMPARE(int(f->Document().EditCount()), 0);
    ExpectEnabling();
  }
};

QTEST_MAIN(TestHistory)
#include "tst_History.moc"
