/*
 * Drives the folder dialog's accept() with typed names and checks the question asked, the dialog's
 * result and the folder on disk. Each row of typedFolder_data runs typedFolder once, in its own
 * sandbox, with the recorder holding the answer queued for the question.
 */
#include <QDir>
#include <QtTest>

#include "exchange/ui/FolderDialog.h"
#include "support/Sandbox.h"
#include "support/ServiceRecorder.h"

class TestFolderDialog : public QObject {
  Q_OBJECT

 private slots:
  void typedFolder_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("existing folder, no question") << "old" << true << int(TModalResult::mrNone) << true;
    // The parent "new" is missing too, so Yes has to create two levels.
    QTest::newRow("new folder created on Yes") << "new/sub" << false << int(TModalResult::mrYes) << true;
    QTest::newRow("new folder kept out on No") << "new/sub" << false << int(TModalResult::mrNo) << false;
  }

  void typedFolder() {
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, accepted);
    TSandbox box;
    TServiceRecorder recorder;
    recorder.Answers.push_back(TModalResult(answer));
    QDir(QString::fromStdString(box.Path())).mkdir("old");
    // Joined without a separator, so box.Path() must end with one.
    const QString folder = QString::fromStdString(box.Path()) + typed;

    TFolderDialog dialog;
    dialog.setDirectory(QString::fromStdString(box.Path()));
    dialog.selectFile(typed);
    dialog.accept();

    // A failed QCOMPARE returns from the test, so Messages[0] is read only when one message was
    // recorded.
    QCOMPARE(recorder.Messages.size(), size_t(exists ? 0 : 1));
    if (!exists) {
      QCOMPARE(recorder.Messages[0].Type, TMsgDlgType::mtConfirmation);
      QCOMPARE(recorder.Messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
    }
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(QFileInfo(folder).isDir(), accepted);
    if (accepted) QCOMPARE(QDir(dialog.selectedFiles().value(0)), QDir(folder));
  }
};

QTEST_MAIN(TestFolderDialog)
#include "tst_FolderDialog.moc"
