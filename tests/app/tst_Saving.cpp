// Saving through the main window on the offscreen platform: the save dialog, the picture at the
// opened size, failures, and the spot settings.
#include <FreeImage.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QFileDialog>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "document/ui/FormOpacitySelect.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageTexts.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "support/ProgramFolder.h"
#include "support/ServiceRecorder.h"
#include "support/WriteFault.h"

class TestSaving : public QObject {
  Q_OBJECT

  std::unique_ptr<TProgramFolder> folder;
  std::unique_ptr<TServiceRecorder> services;
  std::unique_ptr<TKosmaraWindows> windows;
  TFormMain* f = nullptr;

  // A w x h 24-bit picture written as a BMP in the program folder.
  std::string Picture(int w, int h) {
    FIBITMAP* dib = FreeImage_Allocate(w, h, 24);
    for (int y = 0; y < h; ++y) {
      BYTE* line = FreeImage_GetScanLine(dib, y);
      for (int x = 0; x < w; ++x) line[3 * x] = BYTE(x), line[3 * x + 1] = BYTE(y), line[3 * x + 2] = 99;
    }
    const std::string path = folder->File("picture.bmp");
    FreeImage_Save(FIF_BMP, dib, path.c_str(), 0);
    FreeImage_Unload(dib);
    return path;
  }
  void Stroke() {
    f->DrawLayer->Bitmap.FillRectS(5, 5, 50, 50, Color32(250, 20, 20));
    f->ImgViewMouseUp(TMouseButton::mbLeft, 0, 10, 10);
  }
  // Runs the save command; while its dialog is open, answer does what the user would.
  bool SaveThroughDialog(const std::function<void(QFileDialog*)>& answer) {
    QTimer::singleShot(0, f->SavePictureDialog, [this, answer] { answer(f->SavePictureDialog); });
    return f->SaveImage();
  }
  static FIBITMAP* LoadHeader(const std::string& path) {
    return FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), FIF_LOAD_NOPIXELS);
  }

 private slots:
  void init() {
    folder = std::make_unique<TProgramFolder>();
    services = std::make_unique<TServiceRecorder>();
    windows = std::make_unique<TKosmaraWindows>(folder->Path());
    f = windows->FormMain();
    f->show();
    QCoreApplication::processEvents();
  }
  void cleanup() {
    services->Answers = {TModalResult::mrNo};
    f->close();
    windows.reset();
    services.reset();
    folder.reset();
  }

  void dialogStartsAtJpgEveryTimeAndCancelChangesNothing() {
    QVERIFY(f->OpenImage(DataDir() + "portrait.png"));
    Stroke();
    for (int run = 0; run < 2; ++run) {
      QString filter, suffix;
      QVERIFY(!SaveThroughDialog([&](QFileDialog* d) {
        filter = d->selectedNameFilter();
        suffix = d->defaultSuffix();
        d->selectNameFilter(d->nameFilters().value(5));  // the user picks PNG, then cancels
        d->reject();
      }));
      QCOMPARE(filter, QString("JPG-Graphics (*.jpg)"));
      QCOMPARE(suffix, QString("jpg"));
    }
    QVERIFY(!f->isSaved);
    QVERIFY(services->Messages.empty());
  }

  void nameWithoutExtensionIsSavedAsJpg() {
    QVERIFY(f->OpenImage(DataDir() + "portrait.png"));
    Stroke();
    QVERIFY(SaveThroughDialog([&](QFileDialog* d) {
      d->selectFile(QString::fromStdString(folder->File("retouched")));
      QMetaObject::invokeMethod(d, "accept");
    }));
    QVERIFY(FileExists(folder->File("retouched.jpg")));
    QCOMPARE(FreeImage_GetFileType(folder->File("retouched.jpg").c_str(), 0), FIF_JPEG);
    QVERIFY(f->isSaved);
    QVERIFY(f->close());  // saved: no question
    QVERIFY(services->Messages.empty());
  }

  void reducedPictureIsSavedAtTheOpenedSize() {
    QVERIFY(f->OpenImage(Picture(3000, 2000)));
    QCOMPARE(f->DrawLayer->Bitmap.Width(), 1024);
    Stroke();
    QVERIFY(f->SaveImageAs(folder->File("big.png")));
    FIBITMAP* back = LoadHeader(folder->File("big.png"));
    QCOMPARE(FreeImage_GetWidth(back), 3000u);
    QCOMPARE(FreeImage_GetHeight(back), 2000u);
    FreeImage_Unload(back);
  }

  void comparisonOpacityIsWhatIsSaved() {
    QVERIFY(f->OpenImage(Picture(80, 60)));
    Stroke();
    windows->FormOpacitySelect()->SetOpacity(1);  // "Original"
    QVERIFY(f->SaveImageAs(folder->File("original.png")));
    FIBITMAP* back = FreeImage_Load(FIF_PNG, folder->File("original.png").c_str(), 0);
    const BYTE* p = FreeImage_GetScanLine(back, 60 - 1 - 20) + 3 * 20;  // (20, 20), inside the stroke
    QVERIFY(std::abs(int(p[FI_RGBA_RED]) - 99) <= 1);
    QVERIFY(std::abs(int(p[FI_RGBA_BLUE]) - 20) <= 1);
    FreeImage_Unload(back);
  }

  void failedSaveSaysSoAndLeavesIsSavedFalse() {
    QVERIFY(f->OpenImage(DataDir() + "portrait.png"));
    Stroke();
    const std::string name = folder->File("missing folder/out.jpg");
    QVERIFY(!f->SaveImageAs(name));
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtError);
    QVERIFY(services->Messages[0].Text.find(name) != std::string::npos);
    QVERIFY(!f->isSaved);
    services->Answers = {TModalResult::mrCancel};
    QVERIFY(!f->close());  // the close question still comes
  }

  void fullDiskOrReadOnlyFolderFailsAndKeepsTheOldFile_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    QTest::newRow("disk full while writing") << int(TWriteStep::Write) << ENOSPC;
    QTest::newRow("disk full at sync") << int(TWriteStep::Sync) << ENOSPC;
    QTest::newRow("quota exceeded at close") << int(TWriteStep::Close) << EDQUOT;
    QTest::newRow("read-only folder") << int(TWriteStep::Create) << EACCES;
    QTest::newRow("read-only file system") << int(TWriteStep::Create) << EROFS;
  }
  void fullDiskOrReadOnlyFolderFailsAndKeepsTheOldFile() {
    QFETCH(int, step);
    QFETCH(int, error);
    QVERIFY(f->OpenImage(DataDir() + "portrait.png"));
    Stroke();
    const std::string name = folder->Write("out.jpg", "the picture saved before");
    {
      TWriteFaultScope fault(TWriteStep(step), error, "out.jpg");
      QVERIFY(!f->SaveImageAs(name));
    }
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtError);
    QVERIFY(services->Messages[0].Text.find(name) != std::string::npos);
    QVERIFY2(services->Messages[0].Text.find(SystemErrorText(error)) != std::string::npos,
             services->Messages[0].Text.c_str());
    QVERIFY(!f->isSaved);
    QCOMPARE(ReadWholeFile(name), std::string("the picture saved before"));
    QVERIFY(FindFiles(folder->Path(), ".*").empty());
    QVERIFY(f->SaveImageAs(name));  // room again
    QVERIFY(f->isSaved);
  }

  void readOnlyFolderOfTheSystem() {
    if (::geteuid() == 0) QSKIP("permissions do not hold for root");
    QVERIFY(f->OpenImage(DataDir() + "portrait.png"));
    Stroke();
    QVERIFY(ForceDirectories(folder->File("locked")));
    QCOMPARE(::chmod(folder->File("locked").c_str(), 0500), 0);
    const bool saved = f->SaveImageAs(folder->File("locked/out.png"));
    ::chmod(folder->File("locked").c_str(), 0700);
    QVERIFY(!saved);
    QCOMPARE(services->Messages.size(), size_t(1));
    QVERIFY(services->Messages[0].Text.find(SystemErrorText(EACCES)) != std::string::npos);
    QVERIFY(!f->isSaved);
  }

  void nothingToSaveBeforeAPictureIsOpened() {
    QVERIFY(!f->SaveImageAs(folder->File("empty.jpg")));
    QVERIFY(!FileExists(folder->File("empty.jpg")));
    QVERIFY(!f->isSaved);
    QVERIFY(services->Messages.empty());
  }

  void spotSavingWritesTheSliderValueOfTheCurrentCategory() {
    folder->Write("Kosmara.ini", "[Spot]\nSpotSize0=40\nIntensity0=30\n");
    QVERIFY(f->OpenImage(Picture(2048, 1024)));  // dSpotScale 0.5
    QCOMPARE(f->dSpotScale, 0.5);
    f->CategoryButtons->SelectItem(2, 0);
    f->CategoryButtonsCategoriesItemsClick(f->CategoryButtons);
    QCOMPARE(f->iCurrentCategoryIndex, 2);
    f->GaugeBarSpotSize->SetPosition(75);
    f->GaugeBarSpotIntensity->SetPosition(64);
    QCOMPARE(f->aiSpotSize[2], 38);  // 37.5 rounded half to even
    f->ActionSaveSpot->trigger();
    TIniFile ini(folder->File("Kosmara.ini"));
    QCOMPARE(ini.ReadInteger("Spot", "SpotSize2", 0), 76);
    QCOMPARE(ini.ReadInteger("Spot", "Intensity2", 0), 64);
    QCOMPARE(ini.ReadInteger("Spot", "SpotSize0", 0), 40);  // other categories untouched
    QVERIFY(services->Messages.empty());
  }
};

QTEST_MAIN(TestSaving)
#include "tst_Saving.moc"
