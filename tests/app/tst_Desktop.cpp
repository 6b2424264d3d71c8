// The main window on a desktop: a picture given by the desktop on the command line, pictures
// dropped from a file manager, and a settings file that cannot be written at the close.
#include <QMimeData>
#include <QUrl>
#include <QtTest>
#include <memory>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "app/MainWindowRules.h"
#include "platform/core/Files.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"
#include "support/ui/WindowAccess.h"
#include "support/ui/WindowFixture.h"

class TestDesktop : public QObject, TWindowFixture {
  Q_OBJECT

  // Drags the files onto the window and drops them there, as a file manager does; returns
  // whether the window took the drag.
  static bool Drop(TFormMain* f, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(f->width() / 2, f->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
  }
  static QUrl Url(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

 private slots:
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  void pictureAsOnlyParameterOpens() {
    const std::string picture = Picture("portrait.bmp", 300, 400);
    TFormMain* f = Start({picture});
    QVERIFY(services->Messages.empty());
    QCOMPARE(f->Document().sImageFileName, picture);
    QCOMPARE(f->Document().iWidthOrig, 300u);
    QCOMPARE(f->Document().iHeightOrig, 400u);
    QCOMPARE(f->windowTitle(), QString("portrait.bmp - Kosmara"));  // no client from an exchange
    // As File > Open shows a picture: the whole of it, as large as it fits, not a corner at the
    // zoom maximum.
    const int zoom = Slider(f, "GaugeBarZoom")->Position();
    QVERIFY(zoom < 80);
    QVERIFY(f->PictureFitsAtZoom(zoom) && !f->PictureFitsAtZoom(zoom + 1));
    QCOMPARE(View(f)->Scale(), static_cast<float>(ZoomScale(zoom)));
  }

  void pictureBesideOtherParametersIsNoExchange() {
    // Two parameters are a host's record files; a picture is not one and yields no record.
    const std::string picture = Picture("portrait.bmp", 30, 40);
    TFormMain* f = Start({picture, folder->File("missing.inf")});
    QVERIFY(f->Document().sImageFileName.empty());
    QCOMPARE(services->Messages.size(), size_t(1));
  }

  void droppedPictureOpens() {
    TFormMain* f = Start();
    const std::string picture = Picture("dropped.bmp", 64, 48);
    QVERIFY(Drop(f, {Url(picture)}));
    QVERIFY(services->Messages.empty());
    QCOMPARE(f->Document().sImageFileName, picture);
    QCOMPARE(f->Document().iWidthOrig, 64u);
    QVERIFY(f->Document().isSaved);
  }

  void dropOfSeveralOrNonLocalFilesIsRefused() {
    TFormMain* f = Start();
    const std::string a = Picture("a.bmp", 8, 8), b = Picture("b.bmp", 8, 8);
    QVERIFY(!Drop(f, {Url(a), Url(b)}));
    QVERIFY(!Drop(f, {QUrl("https://example.com/a.bmp")}));
    QVERIFY(f->Document().sImageFileName.empty());
  }

  void droppedFileOfUnknownTypeIsRefused() {
    TFormMain* f = Start({Picture("first.bmp", 20, 10)});
    const std::string notes = folder->Write("notes.txt", "not a picture\n");
    QVERIFY(Drop(f, {Url(notes)}));
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtError);
    QCOMPARE(services->Messages[0].Text,
             "The file \"" + notes + "\" \r\ncannot be opened: Kosmara does not know its picture format.");
    QCOMPARE(f->Document().sImageFileName, folder->File("first.bmp"));
    QCOMPARE(f->Document().iWidthOrig, 20u);
  }

  void dropOverUnsavedStrokesAsksFirst() {
    DeleteFile(folder->File("KSLang.ini"));  // the messages' built-in texts
    TFormMain* f = Start({Picture("first.bmp", 20, 10)});
    const std::string second = Picture("second.bmp", 30, 10);
    EditDocument(f).isEdited = true;
    EditDocument(f).isSaved = false;
    services->Answers = {TModalResult::mrCancel, TModalResult::mrNo};
    QVERIFY(Drop(f, {Url(second)}));  // Cancel: the work stays
    QCOMPARE(services->Messages.back().Text, std::string("ConfirmClose"));
    QCOMPARE(f->Document().sImageFileName, folder->File("first.bmp"));
    QVERIFY(Drop(f, {Url(second)}));  // No: the dropped picture replaces it
    QCOMPARE(services->Messages.size(), size_t(2));
    QCOMPARE(f->Document().sImageFileName, second);
    QCOMPARE(f->Document().iWidthOrig, 30u);
  }

  void failedSettingsWriteAtCloseIsReported() {
    // A folder where the settings file should be cannot be replaced by it, not even by root.
    ForceDirectories(folder->File("Kosmara.ini"));
    TFormMain* f = Start();
    QVERIFY(f->close());
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtError);
    QVERIFY(QString::fromStdString(services->Messages[0].Text).contains("Kosmara.ini"));
    QVERIFY(DirectoryExists(folder->File("Kosmara.ini")));
  }
};

QTEST_MAIN(TestDesktop)
#include "tst_Desktop.moc"
