// Saving through the main window on the offscreen platform: the save dialog, the picture at the
// opened size, failures, the save offered before unsaved work is left (closing, File > Open), and
// the spot settings.
#include <FreeImage.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>
#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "document/ui/FormOpacitySelect.h"
#include "image/ImageMetadata.h"
#include "image/InProcessSource.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageTexts.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "support/PictureFiles.h"
#include "support/WriteFault.h"
#include "support/ui/WindowAccess.h"
#include "support/ui/WindowFixture.h"

const QString kSaveDialog = "SavePictureDialog", kOpenDialog = "OpenPictureDialog";

// Pictures decoded in this process, the photograph read again for saving a row every
// millisecond: a save that takes long.
class TSlowRowsSource : public TPictureSource {
 public:
  TLoadedImage Working(const std::string& path) override { return FInProcess.Working(path); }
  TLoadedImage AsStored(const std::string& path, uint32_t maxSide) override {
    return FInProcess.AsStored(path, maxSide);
  }
  std::unique_ptr<TPictureRows> FullSizeRows(const std::string& path, int fd) override {
    return std::make_unique<TSlowRows>(FInProcess.FullSizeRows(path, fd));
  }

 private:
  class TSlowRows : public TPictureRows {
   public:
    explicit TSlowRows(std::unique_ptr<TPictureRows> rows) : FRows(std::move(rows)) {}
    uint32_t Width() const override { return FRows->Width(); }
    uint32_t Height() const override { return FRows->Height(); }
    const TColor32* Row(uint32_t y) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return FRows->Row(y);
    }

   private:
    std::unique_ptr<TPictureRows> FRows;
  };
  TInProcessSource FInProcess;
};

class TestSaving : public QObject, TWindowFixture {
  Q_OBJECT

  TFormMain* f = nullptr;

  void Stroke() {
    DrawingLayer(f)->Bitmap().FillRectS(5, 5, 50, 50, Color32(250, 20, 20));
    f->ImgViewMouseUp(TMouseButton::mbLeft, 0, 10, 10);
  }
  // Runs the save command; while its dialog is open, answer does what the user would.
  bool SaveThroughDialog(const std::function<void(QFileDialog*)>& answer) {
    QTimer::singleShot(0, FileDialog(f, "SavePictureDialog"),
                       [this, answer] { answer(FileDialog(f, "SavePictureDialog")); });
    return f->SaveImage();
  }
  // What the user does in a file dialog, and in which one.
  struct TAnswer {
    QString Dialog;  // its object name
    std::function<void(QFileDialog*)> Act;
  };
  // Runs run; each file dialog it opens gets the next of answers (again while the dialog stays
  // open). A dialog that is not the one the answer is for is cancelled and named with a "?".
  // Returns the names of the dialogs shown, in order.
  static QStringList Answering(std::deque<TAnswer> answers, const std::function<void()>& run) {
    QStringList shown;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      if (answers.empty() || answers.front().Dialog != dialog->objectName()) {
        shown << dialog->objectName() + "?";
        dialog->reject();
        return;
      }
      answers.front().Act(dialog);
      if (dialog->isVisible()) return;
      shown << dialog->objectName();
      answers.pop_front();
    });
    poll.start();
    run();
    return shown;
  }
  // Types path as the file name and confirms it. (selectFile leaves the name field alone once
  // it has the focus.)
  static TAnswer Choose(const QString& dialog, const std::string& path) {
    return {dialog, [path](QFileDialog* d) {
              auto* name = d->findChild<QLineEdit*>("fileNameEdit");
              if (name)
                name->setText(QString::fromStdString(path));
              else
                d->selectFile(QString::fromStdString(path));
              QMetaObject::invokeMethod(d, "accept");
            }};
  }
  static TAnswer Cancel(const QString& dialog) {
    return {dialog, [](QFileDialog* d) { d->reject(); }};
  }
  // Red, green and blue of pixel (x, y) of a saved 24-bit PNG.
  static std::array<int, 3> SavedPixel(const std::string& path, int x, int y) {
    FIBITMAP* back = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!back) return {-1, -1, -1};
    const BYTE* p = FreeImage_GetScanLine(back, int(FreeImage_GetHeight(back)) - 1 - y) + 3 * x;
    const std::array<int, 3> rgb{p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE]};
    FreeImage_Unload(back);
    return rgb;
  }
  static FIBITMAP* LoadHeader(const std::string& path) {
    return FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), FIF_LOAD_NOPIXELS);
  }

 private slots:
  void init() {
    SetUp();
    f = Start();
  }
  void cleanup() { TearDown(); }

  void dialogStartsAtJpgEveryTimeAndCancelChangesNothing() {
    QVERIFY(OpenPicture(SamplePortraitFile()));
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
    QVERIFY(!f->Document().isSaved);
    QVERIFY(services->Messages.empty());
  }

  // The save dialog offers the opened photograph's folder and name (a JPEG of it for other kinds);
  // the open dialog starts in the folder last opened from, the program folder the first time, and
  // so again after a new start.
  void dialogsOfferTheOpenedFileAndTheLastFolder() {
    const auto folderOf = [](const std::string& path) {
      return QFileInfo(QString::fromStdString(path)).absolutePath();
    };
    const std::string jpeg = Picture("photo.jpg", 40, 30, FIF_JPEG), bmp = Picture("scan.bmp", 40, 30);
    for (const auto& [opened, offered] :
         {std::pair{jpeg, QString("photo.jpg")}, std::pair{bmp, QString("scan.jpg")}}) {
      QVERIFY(f->OpenImage(opened));
      QString shownFolder, shownName;
      QVERIFY(!SaveThroughDialog([&](QFileDialog* d) {
        shownFolder = d->directory().absolutePath();
        shownName = d->findChild<QLineEdit*>("fileNameEdit")->text();
        d->reject();
      }));
      QCOMPARE(shownFolder, folderOf(opened));
      QCOMPARE(shownName, offered);
    }

    QVERIFY(QDir().mkpath(QString::fromStdString(folder->File("shoot"))));
    const std::string elsewhere = Picture("shoot/client.png", 40, 30, FIF_PNG);
    QStringList folders;
    const TAnswer look{kOpenDialog, [&](QFileDialog* d) {
                         folders << d->directory().absolutePath();
                         d->reject();
                       }};
    const auto openCommand = [&] { f->ActionOpenImageExecute(); };
    QCOMPARE(Answering({look}, openCommand), QStringList{kOpenDialog});
    QCOMPARE(Answering({Choose(kOpenDialog, elsewhere)}, openCommand), QStringList{kOpenDialog});
    QCOMPARE(f->Document().sImageFileName, elsewhere);
    QCOMPARE(Answering({look}, openCommand), QStringList{kOpenDialog});
    f->close();
    f = Start();
    QCOMPARE(Answering({look}, openCommand), QStringList{kOpenDialog});
    QCOMPARE(folders, (QStringList{folderOf(folder->File("x")), folderOf(elsewhere), folderOf(elsewhere)}));
  }

  // A long save shows its progress in a dialog while the window goes on; Cancel leaves no file
  // and the work unsaved, without a message. Not cancelled, the same save writes the file.
  void longSaveShowsProgressAndCancelWritesNothing() {
    TSlowRowsSource slow;
    source.Use(&slow);
    QVERIFY(OpenPicture(Picture("large.bmp", 2000, 1500)));  // reduced: saved from its rows
    Stroke();
    const std::string target = folder->File("retouched.png");
    for (const bool cancel : {true, false}) {
      int shown = 0, lastValue = 0;
      QTimer watch;
      watch.setInterval(20);
      connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        ++shown;
        lastValue = std::max(lastValue, dialog->value());
        if (cancel && lastValue > 0) dialog->findChild<QPushButton*>()->click();  // as the artist does
      });
      watch.start();
      QCOMPARE(f->SaveImageAs(target), !cancel);
      QVERIFY(shown > 0);  // the window's events went on under the save
      QVERIFY(lastValue > 0);
      QCOMPARE(FileExists(target), !cancel);
      QCOMPARE(f->Document().HasUnsavedWork(), cancel);
      QVERIFY(services->Messages.empty());
    }
    source.Use(nullptr);
  }

  // Extras > Save options: the quality and sampling chosen are kept in Kosmara.ini and a JPEG is
  // written so (quality 100 and the photograph's sampling until then); Cancel changes nothing.
  void saveOptionsReachTheJpeg() {
    QVERIFY(OpenPicture(Picture("photo.jpg", 300, 200, FIF_JPEG)));
    Stroke();
    const auto savedAs = [&](const std::string& name) {
      const std::string path = folder->File(name);
      if (!f->SaveImageAs(path)) return std::pair{-1, TChromaSampling{}};
      const std::string bytes = ReadWholeFile(path);
      const size_t dqt = bytes.find("\xFF\xDB");
      return std::pair{dqt == std::string::npos ? -1 : int(uint8_t(bytes[dqt + 5])),
                       JpegChromaSampling(bytes)};
    };
    const auto choose = [&](int quality, int sampling, bool accept) {
      QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->findChild<QSpinBox*>("JpegQuality")->setValue(quality);
        dialog->findChild<QComboBox*>("JpegSampling")->setCurrentIndex(sampling);
        accept ? dialog->accept() : dialog->reject();
      });
      Action(f, "ActionSaveOptions")->trigger();
    };
    const auto [firstQuantiser, firstSampling] = savedAs("first.jpg");
    QCOMPARE(firstQuantiser, 1);
    QCOMPARE(firstSampling, f->Document().Metadata.ChromaSampling);
    QCOMPARE(firstSampling, (TChromaSampling{2, 2}));  // FreeImage's own JPEGs are 4:2:0
    choose(70, 1, true);                               // 4:4:4
    const TIniFile ini(folder->File("Kosmara.ini"));
    QCOMPARE(ini.ReadInteger("Save", "JpegQuality", 0), 70);
    QCOMPARE(ini.ReadString("Save", "JpegSampling", ""), std::string("4:4:4"));
    choose(100, 3, false);  // cancelled
    const auto [quantiser, sampling] = savedAs("second.jpg");
    QVERIFY(quantiser > 1);
    QCOMPARE(sampling, (TChromaSampling{1, 1}));
    QVERIFY(services->Messages.empty());
  }

  void nameWithoutExtensionIsSavedAsJpg() {
    QVERIFY(OpenPicture(SamplePortraitFile()));
    Stroke();
    QVERIFY(SaveThroughDialog([&](QFileDialog* d) {
      d->selectFile(QString::fromStdString(folder->File("retouched")));
      QMetaObject::invokeMethod(d, "accept");
    }));
    QVERIFY(FileExists(folder->File("retouched.jpg")));
    QCOMPARE(FreeImage_GetFileType(folder->File("retouched.jpg").c_str(), 0), FIF_JPEG);
    QVERIFY(f->Document().isSaved);
    QVERIFY(f->close());  // saved: no question
    QVERIFY(services->Messages.empty());
  }

  void reducedPictureIsSavedAtTheOpenedSize() {
    QVERIFY(OpenPicture(Picture("picture.bmp", 3000, 2000)));
    QCOMPARE(DrawingLayer(f)->Bitmap().Width(), 1024);
    Stroke();
    QVERIFY(SaveAs(folder->File("big.png")));
    FIBITMAP* back = LoadHeader(folder->File("big.png"));
    QCOMPARE(FreeImage_GetWidth(back), 3000u);
    QCOMPARE(FreeImage_GetHeight(back), 2000u);
    FreeImage_Unload(back);
  }

  // A photograph that changed on disk after opening is not taken for the one opened: the question
  // offers the working-size save; No writes nothing, Yes writes the picture at the opened size.
  void changedPhotographAsksBeforeTheWorkingSizeSave() {
    const std::string photo = Picture("picture.bmp", 3000, 2000);
    QVERIFY(OpenPicture(photo));
    EditDocument(f).Photo.reset();  // as when it could not be kept in memory
    Stroke();
    SavePicture(Gradient(3000, 2000).get(), FIF_PNG, photo);
    for (const TModalResult answer : {TModalResult::mrNo, TModalResult::mrYes}) {
      services->Messages.clear();
      services->Answers = {answer};
      QCOMPARE(SaveAs(folder->File("work.png")), answer == TModalResult::mrYes);
      QCOMPARE(services->Messages.size(), size_t(1));
      QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtWarning);
      QCOMPARE(services->Messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo | DefaultButton(mbNo)));
      QVERIFY(services->Messages[0].Text.find(photo) != std::string::npos);
      QCOMPARE(FileExists(folder->File("work.png")), answer == TModalResult::mrYes);
      QCOMPARE(f->Document().isSaved, answer == TModalResult::mrYes);
    }
    FIBITMAP* back = LoadHeader(folder->File("work.png"));
    QCOMPARE(FreeImage_GetWidth(back), 3000u);
    FreeImage_Unload(back);
  }

  // Kosmara's own saves over the opened photograph cost it nothing: after two of them, with strokes
  // before each, the second file still holds the photograph's own pixels away from the strokes,
  // and nothing was asked.
  void savingTwiceOverTheOpenedPhotographKeepsItsDetail() {
    const std::string photo = SavePicture(SamplePhoto(3000, 2000).get(), FIF_PNG, folder->File("photo.png"));
    TFreeImageBitmap original(FreeImage_Load(FIF_PNG, photo.c_str(), 0));
    QVERIFY(OpenPicture(photo));
    EditDocument(f).Photo.reset();  // as the program opens: saving reads the photograph again
    for (int save = 0; save < 2; ++save) {
      Stroke();
      QVERIFY(SaveAs(photo));
    }
    QVERIFY(services->Messages.empty());
    TFreeImageBitmap saved(FreeImage_Load(FIF_PNG, photo.c_str(), 0));
    QCOMPARE(FreeImage_GetWidth(saved.get()), 3000u);
    int differing = 0;
    for (int y = 0; y < 2000; ++y) {  // rows as FreeImage counts them, from the bottom
      const BYTE* a = FreeImage_GetScanLine(original.get(), y);
      const BYTE* b = FreeImage_GetScanLine(saved.get(), y);
      const bool nearStroke = 2000 - 1 - y < 200;  // the stroke covers working rows 5 to 49
      if (!nearStroke) differing += std::memcmp(a, b, 3000 * 3) != 0;
    }
    QCOMPARE(differing, 0);
  }

  // A colour profile no JPEG can hold is left out of a saved JPEG, and the status bar says so.
  void metadataTheFileCannotHoldIsNamedInTheStatusBar() {
    TFreeImageBitmap picture = Gradient(40, 30);
    std::string profile(kMaxJpegProfileBytes + 1, '\0');
    FreeImage_CreateICCProfile(picture.get(), profile.data(), long(profile.size()));
    QVERIFY(OpenPicture(SavePicture(picture.get(), FIF_TIFF, folder->File("profiled.tif"))));
    QCOMPARE(f->Document().Metadata.IccProfile.size(), profile.size());
    Stroke();
    QVERIFY(SaveAs(folder->File("out.jpg")));
    QVERIFY(StatusBarOf(f)->currentMessage().contains("colour profile"));
    QVERIFY(services->Messages.empty());
    TFreeImageBitmap back(FreeImage_Load(FIF_JPEG, folder->File("out.jpg").c_str(), 0));
    QVERIFY(back);
    QCOMPARE(FreeImage_GetICCProfile(back.get())->size, 0);
  }

  void comparisonOpacityIsWhatIsSaved() {
    QVERIFY(OpenPicture(Picture("picture.bmp", 80, 60)));
    Stroke();
    windows->FormOpacitySelect()->SetOpacity(1);  // "Original"
    QVERIFY(SaveAs(folder->File("original.png")));
    FIBITMAP* back = FreeImage_Load(FIF_PNG, folder->File("original.png").c_str(), 0);
    const BYTE* p = FreeImage_GetScanLine(back, 60 - 1 - 20) + 3 * 20;  // (20, 20), inside the stroke
    QVERIFY(std::abs(int(p[FI_RGBA_RED]) - 59) <= 1);                   // the gradient's x + y
    QVERIFY(std::abs(int(p[FI_RGBA_BLUE]) - 20) <= 1);
    FreeImage_Unload(back);
  }

  void closeQuestionSavesTheWorkWhateverTheComparisonShows_data() {
    QTest::addColumn<int>("opacity");
    QTest::newRow("Original") << 1;
    QTest::newRow("half way") << 128;
  }
  void closeQuestionSavesTheWorkWhateverTheComparisonShows() {
    QFETCH(int, opacity);
    QVERIFY(OpenPicture(Picture("picture.bmp", 80, 60)));
    Stroke();
    windows->FormOpacitySelect()->SetOpacity(opacity);
    services->Answers = {TModalResult::mrYes};
    const std::string work = folder->File("work.png");
    bool closed = false;
    QCOMPARE(Answering({Choose(kSaveDialog, work)}, [&] { closed = f->close(); }), QStringList{kSaveDialog});
    QVERIFY(closed);
    QCOMPARE(SavedPixel(work, 20, 20), (std::array<int, 3>{250, 20, 20}));  // the stroke itself
    QCOMPARE(SavedPixel(work, 60, 30), (std::array<int, 3>{89, 29, 60}));   // the photograph beside it
  }

  void openWithUnsavedStrokesAsksFirst_data() {
    QTest::addColumn<int>("answer");      // to the close question
    QTest::addColumn<QString>("saveAs");  // the save dialog's answer: a name, "cancel" or "fails"
    QTest::addColumn<bool>("chooseSecond");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<bool>("opened");
    const QString save = kSaveDialog, open = kOpenDialog;
    QTest::newRow("cancel keeps the work")
        << int(TModalResult::mrCancel) << "" << false << QStringList{} << false;
    QTest::newRow("no opens without saving")
        << int(TModalResult::mrNo) << "" << true << QStringList{open} << true;
    QTest::newRow("yes saves, then opens")
        << int(TModalResult::mrYes) << "work.png" << true << QStringList{save, open} << true;
    QTest::newRow("yes, then the open is cancelled")
        << int(TModalResult::mrYes) << "work.png" << false << QStringList{save, open} << false;
    QTest::newRow("yes, save cancelled")
        << int(TModalResult::mrYes) << "cancel" << true << QStringList{save} << false;
    QTest::newRow("yes, save fails") << int(TModalResult::mrYes) << "fails" << true << QStringList{save}
                                     << false;
  }
  void openWithUnsavedStrokesAsksFirst() {
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, chooseSecond);
    QFETCH(QStringList, dialogs);
    QFETCH(bool, opened);
    const std::string first = Picture("picture.bmp", 80, 60), second = Picture("second.bmp", 40, 30);
    const std::string work = folder->File("work.png");
    QVERIFY(OpenPicture(first));
    Stroke();
    windows->FormOpacitySelect()->SetOpacity(1);  // looking at the photograph: still the work is saved

    std::deque<TAnswer> answers;
    const QString save = kSaveDialog, open = kOpenDialog;
    if (answer == int(TModalResult::mrYes))
      answers.push_back(saveAs == "cancel" ? Cancel(save) : Choose(save, work));
    if (answer != int(TModalResult::mrCancel))
      answers.push_back(chooseSecond ? Choose(open, second) : Cancel(open));
    services->Answers = {TModalResult(answer)};
    {
      TWriteFaultScope fault(TWriteStep::Create, saveAs == "fails" ? EACCES : 0, "work.png");
      QCOMPARE(Answering(answers, [&] { Action(f, "ActionOpenImage")->trigger(); }), dialogs);
    }
    QCOMPARE(services->Messages.size(), size_t(saveAs == "fails" ? 2 : 1));  // then the write error
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtConfirmation);
    QCOMPARE(services->Messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));

    const bool saved = answer == int(TModalResult::mrYes) && saveAs == "work.png";
    QCOMPARE(FileExists(work), saved);
    if (saved) QCOMPARE(SavedPixel(work, 20, 20), (std::array<int, 3>{250, 20, 20}));
    if (opened) {
      QCOMPARE(f->Document().sImageFileName, second);
      QCOMPARE(f->Document().iWidthOrig, 40u);
      QCOMPARE(int(f->Document().EditMaxCount()), 0);
      QVERIFY(f->Document().HistoryRecord.empty());
      QVERIFY(f->Document().isSaved);
    } else {
      QCOMPARE(f->Document().sImageFileName, first);
      QCOMPARE(int(f->Document().EditCount()), 1);
      QCOMPARE(f->Document().HistoryRecord.size(), size_t(1));
      QCOMPARE(f->Document().isSaved, saved);
      QCOMPARE(int(DrawingLayer(f)->Bitmap().MasterAlpha), 1);  // the comparison is as it was
    }
  }

  void failedSaveSaysSoAndLeavesIsSavedFalse() {
    QVERIFY(OpenPicture(SamplePortraitFile()));
    Stroke();
    const std::string name = folder->File("missing folder/out.jpg");
    QVERIFY(!SaveAs(name));
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtError);
    QVERIFY(services->Messages[0].Text.find(name) != std::string::npos);
    QVERIFY(!f->Document().isSaved);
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
    QVERIFY(OpenPicture(SamplePortraitFile()));
    Stroke();
    const std::string name = folder->Write("out.jpg", "the picture saved before");
    {
      TWriteFaultScope fault(TWriteStep(step), error, "out.jpg");
      QVERIFY(!SaveAs(name));
    }
    QCOMPARE(services->Messages.size(), size_t(1));
    QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtError);
    QVERIFY(services->Messages[0].Text.find(name) != std::string::npos);
    QVERIFY2(services->Messages[0].Text.find(SystemErrorText(error)) != std::string::npos,
             services->Messages[0].Text.c_str());
    QVERIFY(!f->Document().isSaved);
    QCOMPARE(ReadWholeFile(name), std::string("the picture saved before"));
    QVERIFY(FindFiles(folder->Path(), ".*").empty());
    QVERIFY(SaveAs(name));  // room again
    QVERIFY(f->Document().isSaved);
  }

  void readOnlyFolderOfTheSystem() {
    if (::geteuid() == 0) QSKIP("permissions do not hold for root");
    QVERIFY(OpenPicture(SamplePortraitFile()));
    Stroke();
    QVERIFY(ForceDirectories(folder->File("locked")));
    QCOMPARE(::chmod(folder->File("locked").c_str(), 0500), 0);
    const bool saved = SaveAs(folder->File("locked/out.png"));
    ::chmod(folder->File("locked").c_str(), 0700);
    QVERIFY(!saved);
    QCOMPARE(services->Messages.size(), size_t(1));
    QVERIFY(services->Messages[0].Text.find(SystemErrorText(EACCES)) != std::string::npos);
    QVERIFY(!f->Document().isSaved);
  }

  void nothingToSaveBeforeAPictureIsOpened() {
    QVERIFY(!SaveAs(folder->File("empty.jpg")));
    QVERIFY(!FileExists(folder->File("empty.jpg")));
    QVERIFY(!f->Document().isSaved);
    QVERIFY(services->Messages.empty());
  }

  void spotSavingWritesTheSliderValueOfTheCurrentCategory() {
    folder->Write("Kosmara.ini", "[Spot]\nSpotSize0=40\nIntensity0=30\n");
    QVERIFY(OpenPicture(Picture("picture.bmp", 2048, 1024)));  // dSpotScale 0.5
    QCOMPARE(f->Document().dSpotScale, 0.5);
    ChooseProduct(2, 0);
    QCOMPARE(f->Brush().Category, 2);
    Slider(f, "GaugeBarSpotSize")->SetPosition(75);
    Slider(f, "GaugeBarSpotIntensity")->SetPosition(64);
    QCOMPARE(f->Brush().SpotSizes[2], 38);  // 37.5 rounded half to even
    Action(f, "ActionSaveSpot")->trigger();
    TIniFile ini(folder->File("Kosmara.ini"));
    QCOMPARE(ini.ReadInteger("Spot", "SpotSize2", 0), 76);
    QCOMPARE(ini.ReadInteger("Spot", "Intensity2", 0), 64);
    QCOMPARE(ini.ReadInteger("Spot", "SpotSize0", 0), 40);  // other categories untouched
    QVERIFY(services->Messages.empty());
  }
};

QTEST_MAIN(TestSaving)
#include "tst_Saving.moc"
