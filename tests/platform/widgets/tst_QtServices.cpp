#include <QAbstractButton>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "platform/core/Services.h"
#include "platform/widgets/QtServices.h"
#include "support/Sandbox.h"

// Receives the addresses that QDesktopServices would hand to the desktop.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Opened;
 public slots:
  void Open(const QUrl& url) { Opened.append(url); }
};

class TestQtServices : public QObject {
  Q_OBJECT

  TUrlRecorder Recorder;

 private slots:
  void initTestCase() {
    InstallQtServices();
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp"})
      QDesktopServices::setUrlHandler(scheme, &Recorder, "Open");
  }

  void cleanupTestCase() {
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp"})
      QDesktopServices::unsetUrlHandler(scheme);
  }

  void shellOpen_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << "http://example.org/help.html" << true;
    QTest::newRow("https") << "HTTPS://example.org/" << true;
    QTest::newRow("mailto") << "mailto:info@example.org" << true;
    QTest::newRow("ftp") << "ftp://example.org/file" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("http without host") << "http:///x" << false;
    QTest::newRow("missing file") << "/nonexistent/report.html" << false;
    QTest::newRow("empty") << "" << false;
  }

  void shellOpen() {
    QFETCH(QString, target);
    QFETCH(bool, opened);
    Recorder.Opened.clear();
    QCOMPARE(Services().ShellOpen(target.toStdString()), opened);
    QCOMPARE(Recorder.Opened.size(), opened ? 1 : 0);
  }

  void shellOpenExistingFileAsFileUrl() {
    TSandbox box;
    const std::string path = box.Write("used products.html", "<html></html>");
    Recorder.Opened.clear();
    QVERIFY(Services().ShellOpen(path));
    QCOMPARE(Recorder.Opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(path))});
  }

  void messageDlgShowsTypeAndReturnsPressedButton() {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      title = box->windowTitle();
      icon = box->icon();
      buttons = box->standardButtons();
      box->button(QMessageBox::No)->click();
    });
    const TModalResult result =
        Services().MessageDlg("Save changes?", TMsgDlgType::mtConfirmation, mbYes | mbNo);
    QVERIFY(result == TModalResult::mrNo);
    QCOMPARE(title, QString("Confirm"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
  }

  // Enter presses the button marked as the default, the dialog's own choice (Yes) when none is.
  void messageDlgEnterPressesTheMarkedDefault() {
    for (const auto& [buttons, pressed] : {std::pair{TMsgDlgButtons(mbYes | mbNo), TModalResult::mrYes},
                                           {mbYes | mbNo | DefaultButton(mbNo), TModalResult::mrNo}}) {
      QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_Return);
      });
      QVERIFY(Services().MessageDlg("Save at the working size?", TMsgDlgType::mtWarning, buttons) == pressed);
    }
  }
};

QTEST_MAIN(TestQtServices)
#include "tst_QtServices.moc"
