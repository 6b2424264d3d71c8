// The receive step at start-up: a host program's exchange on the command line names the client
// shown in the caption and the picture opened for retouching.
#include <QLabel>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "exchange/ExchangePaths.h"
#include "platform/core/Files.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"
#include "support/FolderSpellings.h"
#include "support/ui/WindowAccess.h"
#include "support/ui/WindowFixture.h"

// Starts the main window with file paths as its command line and checks how the receive step turns
// their contents into a title, an open picture or a warning. Each test writes its exchange or
// record files and pictures into the fixture's folder first, because Start reads the paths at
// once. The results are then read back from the window title, the document, the status panels and
// the view's mouse handlers, which are set only while a picture is open. Messages are collected in
// the services recorder, so an empty list there proves a silent start.
class TestReceiveMode : public QObject, TWindowFixture {
  Q_OBJECT

  static QStringList Texts(const TServiceRecorder& recorder) {
    // Keeps the order and drops the message type. Comparing the whole list therefore also fails on
    // an extra message.
    QStringList texts;
    for (const TRecordedMessage& m : recorder.Messages) texts << QString::fromStdString(m.Text);
    return texts;
  }

 private slots:
  // Qt Test runs init and cleanup around every data row too, so no row sees another row's files,
  // window or messages.
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  // The baseline for the failure tests below: they expect this same zoom position of 80, no
  // document name and no mouse handler.
  void withoutParametersOnlyTheZoomMoves() {
    TFormMain* f = Start({});
    QCOMPARE(f->windowTitle(), QString("Kosmara"));
    QCOMPARE(f->Document().sImageFileName, std::string());
    QVERIFY(!View(f)->OnMouseDown);
    QCOMPARE(Slider(f, "GaugeBarZoom")->Position(), 80);
    QVERIFY(!ExchangeRunning(f));
    QVERIFY(services->Messages.empty());
  }

  void captionAndImage_data() {
    QTest::addColumn<QByteArray>("subject");  // bytes as the host wrote them
    QTest::addColumn<QString>("caption");
    // This row spells the keys Firstname and Birthdate, the later ones FirstName and BirthDate:
    // the letter case of a key must not matter.
    QTest::newRow("C [F N *B]") << QByteArray("Name=Lindqvist\nFirstname=Maren\nBirthdate=14.03.1987\n")
                                << "client.bmp - Kosmara [Maren Lindqvist *14.03.1987]";
    // The separators stay when their parts are empty: "Maren", a space, no name, then " *" and no
    // date give two spaces before the star.
    QTest::newRow("C [F  *] for a first name alone")
        << QByteArray("FirstName=Maren\n") << "client.bmp - Kosmara [Maren  *]";
    // The first name decides alone: name and birth date are present here, yet no bracket appears.
    QTest::newRow("empty first name leaves the caption")
        << QByteArray("Name=Lindqvist\nFirstName=\nBirthDate=1987\n") << "client.bmp - Kosmara";
    // A \x escape takes in every hex digit that follows. It ends after FC here because "l" and "r"
    // are none; a name going on with a to f would need a split literal.
    QTest::newRow("caption in UTF-8 from a Windows-1252 file")
        << QByteArray("Name=M\xFCller\nFirstName=J\xFCrgen\nBirthDate=1.2.1960\n")
        << "client.bmp - Kosmara [J\u00FCrgen M\u00FCller *1.2.1960]";
  }

  void captionAndImage() {
    QFETCH(QByteArray, subject);
    QFETCH(QString, caption);
    const std::string picture = Picture("client.bmp", 40, 30);
    // Each subject must end in a newline, or [Image0] would be joined to its last line. The rows
    // use \n and the frame \r\n, so both line ends are read in one file.
    const std::string exchange =
        folder->Write("client.ini", "[General]\r\nCount=1\r\n[Subject0]\r\n" + subject.toStdString() +
                                        "[Image0]\r\nImage=" + picture + "\r\n");
    TFormMain* f = Start({exchange});
    QCOMPARE(f->windowTitle(), caption);
    QCOMPARE(f->Document().sImageFileName, picture);
    QCOMPARE(StatusPanel(f, 3)->text(), QString("40 x 30"));
    QVERIFY(View(f)->OnMouseDown && View(f)->OnMouseMove && View(f)->OnMouseUp);
    QCOMPARE(Slider(f, "GaugeBarZoom")->Position(), 80);
    QVERIFY(!ExchangeRunning(f));
    QVERIFY(services->Messages.empty());
  }

  void onlyImageZeroOfSeveralIsOpened() {
    // Image 1 is no picture (opening it would say so); image 2 has another size. The Windows
    // separators of image 0's path are read as folder separators.
    const std::string first = Picture("first.bmp", 40, 30);
    folder->Write("broken.bmp", "not a picture");
    const std::string third = Picture("third.bmp", 50, 60);
    std::string windowsPath = first;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    const std::string exchange = folder->Write(
        "three.ini", "[General]\nCount=3\n[Subject0]\nFirstName=A\n[Image0]\nImage=" + windowsPath +
                         "\n[Subject1]\nFirstName=B\n[Image1]\nImage=" + folder->File("broken.bmp") +
                         "\n[Subject2]\nFirstName=C\n[Image2]\nImage=" + third + "\n");
    TFormMain* f = Start({exchange});
    QCOMPARE(f->windowTitle(), QString("first.bmp - Kosmara [A  *]"));
    // The document holds the path with forward slashes again, not as the exchange spelled it.
    QCOMPARE(f->Document().sImageFileName, first);
    QCOMPARE(StatusPanel(f, 0)->text(), QString("first.bmp"));
    QCOMPARE(StatusPanel(f, 3)->text(), QString("40 x 30"));
    QVERIFY(services->Messages.empty());
  }

  void pictureIsFoundWhateverTheLetterCaseOfItsPath() {
    // A Windows host writes the path in its own case and code page (Windows-1252 "\xDC" is "Ü").
    QVERIFY(ForceDirectories(folder->File("Kunden/Müller")));
    const std::string picture = Picture("Kunden/Müller/Foto 1.png", 40, 30);
    std::string windowsFolder = folder->Path();
    std::replace(windowsFolder.begin(), windowsFolder.end(), '/', '\\');
    // The folder's own path keeps its case; only the part below it is in capitals. KUNDEN is
    // appended directly, which relies on Path() ending in a separator.
    const std::string exchange =
        folder->Write("client.ini",
                      "[General]\r\nCount=1\r\n[Subject0]\r\nFirstName=Hans\r\nName=M\xFCller\r\n"
                      "[Image0]\r\nImage=" +
                          windowsFolder + "KUNDEN\\M\xDCLLER\\FOTO 1.PNG\r\n");
    TFormMain* f = Start({exchange});
    // The name kept is the spelling on disk, not the host's.
    QCOMPARE(f->Document().sImageFileName, picture);
    QCOMPARE(StatusPanel(f, 3)->text(), QString("40 x 30"));
    QVERIFY(services->Messages.empty());
  }

  void aPathThroughFoldersOfOneNameOpensAtOnce() {
    QVERIFY(ForceDirectories(folder->File("pair/a")));
    QVERIFY(ForceDirectories(folder->File("pair/A")));
    const std::string picture = Picture("pair/Foto.png", 40, 30);
    std::string image = folder->Path() + "pair";
    // Each "\A\.." enters a folder and returns to pair. FOTO.png does not match Foto.png as
    // written, so a search trying both a and A at every step could face 2^30 ways, about a
    // thousand million. There is no time check: such a search would simply not finish.
    for (int i = 0; i < 30; ++i) image += "\\A\\..";
    const std::string exchange =
        folder->Write("client.ini", "[General]\nCount=1\n[Subject0]\nFirstName=F\n[Image0]\nImage=" + image +
                                        "\\FOTO.png\n");
    TFormMain* f = Start({exchange});
    QCOMPARE(f->Document().sImageFileName, picture);
    QVERIFY(services->Messages.empty());
  }

  void aSearchBeyondItsLimitIsReported() {
    // More spellings of one folder name than a lookup may try.
    QVERIFY(MakeFolderSpellings(folder->Path(), "abcdefghijklmn", kMaxPathSearchSteps + 1));
    const std::string image = folder->File("ABCDEFGHIJKLMN/foto.png");
    const std::string exchange = folder->Write(
        "client.ini", "[General]\nCount=1\n[Subject0]\nFirstName=F\n[Image0]\nImage=" + image + "\n");
    TFormMain* f = Start({exchange});
    // The path is quoted as the host wrote it, and the single entry shows that no failed open is
    // reported on top.
    QCOMPARE(Texts(*services),
             QStringList{"The search for a file that the host program names was given up: too many "
                         "folders on its way differ only in the case of their letters:\n\"" +
                         QString::fromStdString(image) + "\""});
    QCOMPARE(f->Document().sImageFileName, std::string());
    QVERIFY(!ExchangeRunning(f));
  }

  void recordFilesNameTheClient() {
    const std::string picture = Picture("station.bmp", 40, 30);
    const std::string record =
        folder->Write("1.inf", "[RecordData]\nfilename=" + picture +
                                   "\nName=Okafor\nVorname=Ada\nGeburtsdatum=02.02.1990\n");
    // Two records are passed, and the first supplies both client and picture; other.bmp is never
    // created.
    TFormMain* f = Start({record, folder->Write("2.inf", "[RecordData]\nfilename=other.bmp\n")});
    QCOMPARE(f->windowTitle(), QString("station.bmp - Kosmara [Ada Okafor *02.02.1990]"));
    QCOMPARE(f->Document().sImageFileName, picture);
  }

  void missingPictureIsReportedByTheOpen() {
    const std::string exchange =
        folder->Write("client.ini", "[General]\nCount=1\n[Subject0]\nFirstName=F\n[Image0]\nImage=" +
                                        folder->File("gone.bmp"));
    TFormMain* f = Start({exchange});
    // The client is shown although the open failed; only the file name part is absent.
    QCOMPARE(f->windowTitle(), QString("Kosmara [F  *]"));
    // QCOMPARE leaves the test on failure, so first() below never meets an empty list.
    QCOMPARE(services->Messages.size(), size_t(1));  // the open's own message
    QVERIFY(Texts(*services).first().contains("gone.bmp"));
    QCOMPARE(f->Document().sImageFileName, std::string());  // no picture is open
    QVERIFY(!View(f)->OnMouseDown);
    QCOMPARE(Slider(f, "GaugeBarZoom")->Position(), 80);
    QVERIFY(!ExchangeRunning(f));
  }

  void noRecordSaysWhichFile_data() {
    QTest::addColumn<QString>("content");  // empty: the file does not exist
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QString() << "The file given on the command line does not exist:";
    // Count rules: with 0, the complete Subject0 and Image0 sections are ignored.
    QTest::newRow("exchange without records")
        << "[General]\nCount=0\n[Subject0]\nFirstName=F\n[Image0]\nImage=x.bmp\n"
        << "The file given on the command line names no picture to open:";
    QTest::newRow("negative count") << "[General]\nCount=-1\n"
                                    << "The file given on the command line names no picture to open:";
  }

  void noRecordSaysWhichFile() {
    QFETCH(QString, content);
    QFETCH(QString, message);
    const std::string path =
        content.isEmpty() ? folder->File("nowhere.ini") : folder->Write("empty.ini", content.toStdString());
    TFormMain* f = Start({path});
    // Also guards the Messages[0] access that follows.
    QCOMPARE(Texts(*services), QStringList{message + "\n\"" + QString::fromStdString(path) + "\""});
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtWarning);
    QCOMPARE(f->windowTitle(), QString("Kosmara"));
    QCOMPARE(f->Document().sImageFileName, std::string());
    QVERIFY(!View(f)->OnMouseDown);
    QCOMPARE(Slider(f, "GaugeBarZoom")->Position(), 80);
    QVERIFY(!ExchangeRunning(f));
  }
};

// Supplies main() with the application object the windows need. The moc output is included after
// the class because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestReceiveMode)
#include "tst_ReceiveMode.moc"
