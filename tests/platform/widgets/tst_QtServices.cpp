/*
 * Checks the Qt side of the services reached through Services(): opening addresses and files, and
 * showing message boxes. InstallQtServices runs once before the tests, and URL handlers send
 * whatever would be opened to a TUrlRecorder, so no browser or mail program starts. MessageDlg
 * blocks until its box closes, so those tests first queue a timer whose callback runs inside the
 * dialog's own event loop and presses a button or key there.
 */
#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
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
  // Addresses in the order received; tests clear it before each call because the recorder is
  // shared by all of them.
  QList<QUrl> Opened;
 public slots:
  // Has to be a slot of this name, since setUrlHandler finds it by the string "Open".
  void Open(const QUrl& url) { Opened.append(url); }
};

class TestQtServices : public QObject {
  Q_OBJECT

  TUrlRecorder Recorder;

 private slots:
  void initTestCase() {
    InstallQtServices();
    // Ftp is redirected as well, although it must be refused: should it slip through, the recorder
    // would show it.
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp"})
      QDesktopServices::setUrlHandler(scheme, &Recorder, "Open");
  }

  void cleanupTestCase() {
    // Takes the recorder's address out of QDesktopServices before the recorder is destroyed.
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp"})
      QDesktopServices::unsetUrlHandler(scheme);
  }

  void shellOpen_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << "http://example.org/help.html" << true;
    // Schemes are matched without regard to case.
    QTest::newRow("https") << "HTTPS://example.org/" << true;
    QTest::newRow("mailto") << "mailto:info@example.org" << true;
    QTest::newRow("ftp") << "ftp://example.org/file" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    // A permitted scheme is not enough; a web address without a host is refused.
    QTest::newRow("http without host") << "http:///x" << false;
    // Text without a scheme is taken as a file path, and the file must exist.
    QTest::newRow("missing file") << "/nonexistent/report.html" << false;
    QTest::newRow("empty") << "" << false;
  }

  void shellOpen() {
    QFETCH(QString, target);
    QFETCH(bool, opened);
    Recorder.Opened.clear();
    QCOMPARE(Services().ShellOpen(target.toStdString()), opened);
    // The result and the recorder must agree, so a false answer also means that nothing was handed
    // on.
    QCOMPARE(Recorder.Opened.size(), opened ? 1 : 0);
  }

  void shellOpenExistingFileAsFileUrl() {
    TSandbox box;
    // The space in the name shows that the path is turned into a proper file URL and not just
    // given a prefix.
    const std::string path = box.Write("used products.html", "<html></html>");
    Recorder.Opened.clear();
    QVERIFY(Services().ShellOpen(path));
    QCOMPARE(Recorder.Opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(path))});
  }

  // Messages name files: a path that begins like HTML shows as it stands, and the picture it names
  // is never read (a rich text label would be as high as it).
  void messageTextShowsAsItStands() {
    TSandbox box;
    const QString picture = QString::fromStdString(box.File("big.png"));
    // The picture really exists and is 300 pixels high, so a label that treated the text as HTML
    // would grow to at least that height.
    QImage(300, 300, QImage::Format_RGB32).save(picture);
    // As the message for a file of an unknown kind writes it: the path on the first line.
    const QString text = "The file \"<img src=\"" + picture + "\">.jpg\" \r\nis of an unknown kind.";
    const std::unique_ptr<QMessageBox> message =
        MakeMessageBox(text.toStdString(), TMsgDlgType::mtError, mbOK);
    QCOMPARE(message->text(), text);
    // Shown without a modal loop, so the test goes on and can measure the label.
    message->show();
    // Finds the text label by the object name that Qt gives it inside a message box.
    auto* label = message->findChild<QLabel*>("qt_msgbox_label");
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QVERIFY2(label->sizeHint().height() < 300, qPrintable(QString::number(label->sizeHint().height())));
    message->hide();
  }

  void messageDlgShowsTypeAndReturnsPressedButton() {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Must be queued before MessageDlg, which does not return while the box is open. The captured
    // locals stay alive for that whole time.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      title = box->windowTitle();
      icon = box->icon();
      buttons = box->standardButtons();
      // Ends the modal loop; the title, icon and buttons have to be read before this.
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
    // The first pair spells out its type, from which the type of the braced second pair follows.
    for (const auto& [buttons, pressed] : {std::pair{TMsgDlgButtons(mbYes | mbNo), TModalResult::mrYes},
                                           {mbYes | mbNo | DefaultButton(mbNo), TModalResult::mrNo}}) {
      // A single-shot timer fires once, so each round queues its own.
      QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        // The key goes to the box and not to a button, so the box itself has to pick its default.
        QTest::keyClick(box, Qt::Key_Return);
      });
      QVERIFY(Services().MessageDlg("Save at the working size?", TMsgDlgType::mtWarning, buttons) == pressed);
    }
  }
};

QTEST_MAIN(TestQtServices)
#include "tst_QtServices.moc"
