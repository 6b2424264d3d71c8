// The main window with pictures decoded by the decoder program: what a helper that crashes,
// hangs, is cancelled or is missing leaves behind (a message, the open document as it was), and
// the same picture as decoded in this process.
#include <signal.h>

#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/DecoderWait.h"
#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "decoder/DecoderJob.h"
#include "decoder/DecoderSource.h"
#include "image/ImageLoader.h"
#include "platform/core/Files.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/ImgView32.h"
#include "support/BitmapCompare.h"
#include "support/PictureFiles.h"
#include "support/ui/WindowAccess.h"
#include "support/ui/WindowFixture.h"

namespace {

const std::string kHelper = KOSMARA_BIN_DIR "/kosmara-decode";
// The test helper: the decoder program built with its misbehaviours (decoder/Misbehaviour.h).
const std::string kMisbehaving = KOSMARA_BIN_DIR "/kosmara-decode-misbehave";

// The program's way of decoding: a pool of helpers and a source over it whose jobs the main
// window waits for with its progress dialog.
struct TDecoding {
  TDecoding(const std::string& helper, const std::string& testAction, const std::function<TFormMain*()>& form)
      : Pool(testAction.empty() ? TDecoderPool(helper) : TDecoderPool(helper, testAction)),
        Source(Pool, {}, [form](TDecoderJob& job) { form()->WaitForDecoder(job); }) {
    Pool.StartAhead();
  }
  TDecoderPool Pool;
  TDecoderSource Source;
};

}  // namespace

class TestDecoder : public QObject, TWindowFixture {
  Q_OBJECT

  TDecoderLimits savedLimits;
  std::unique_ptr<TDecoding> decoding;
  std::string opened;  // the picture open before each test's own step
  TBitmap32 openedPixels;

  // The open document is still the one opened in init, and nothing was asked.
  void VerifyDocumentUnchanged() {
    QCOMPARE(Form()->Document().sImageFileName, opened);
    VERIFY_SAME_BITMAP(openedPixels, View(Form())->Bitmap);
  }
  // From now on pictures are decoded by helper (with testAction, by the test helper misbehaving).
  void UseDecoder(const std::string& helper, const std::string& testAction = {}) {
    auto next = std::make_unique<TDecoding>(helper, testAction, [this] { return Form(); });
    source.Use(&next->Source);
    decoding = std::move(next);
  }
  // The one message shown, which must hold text.
  void VerifyOneMessageWith(const std::string& text) {
    QCOMPARE(services->Messages.size(), size_t(1));
    QVERIFY2(services->Messages[0].Text.find(text) != std::string::npos, services->Messages[0].Text.c_str());
  }

 private slots:
  void init() {
    savedLimits = DecoderLimits();
    SetUp();
    Start();
    UseDecoder(kHelper);
    opened = Picture("opened.bmp", 120, 90);
    QVERIFY(OpenPicture(opened));
    openedPixels.Assign(View(Form())->Bitmap);
    QVERIFY(services->Messages.empty());
  }
  void cleanup() {
    DecoderLimits() = savedLimits;
    TearDown();
    decoding.reset();
  }

  void pictureIsTheOneDecodedInThisProcess() {
    const std::string portrait = SamplePortraitFile();
    QVERIFY(OpenPicture(portrait));
    VERIFY_SAME_BITMAP(LoadImageFile(portrait).Bitmap, View(Form())->Bitmap);
    QCOMPARE(Form()->Document().sImageFileName, portrait);
  }

  void brokenFileCouldNotBeDecoded() {
    // A JPEG that ends after its first marker.
    const std::string broken = folder->Write("broken.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
    QVERIFY(!OpenPicture(broken));
    // The helper's refusal, in the language's words for a damaged picture (a crash reads otherwise).
    VerifyOneMessageWith("The picture in this file cannot be read; the file may be damaged:\n\"" + broken +
                         "\"");
    VerifyDocumentUnchanged();
  }

  void helperKilledMidDecode() {
    UseDecoder(kMisbehaving, "hang");
    QTimer::singleShot(100, [this] {
      QVERIFY(DecoderWaiting(Form()));
      ::kill(DecoderWaiting(Form())->Process().Pid(), SIGKILL);
    });
    QVERIFY(!OpenPicture(Picture("next.bmp", 50, 40)));
    VerifyOneMessageWith("could not be decoded.");
    VerifyDocumentUnchanged();
  }

  void hangingHelperTookTooLong() {
    DecoderLimits().CpuSeconds = 1;
    UseDecoder(kMisbehaving, "hang");
    QVERIFY(!OpenPicture(Picture("next.bmp", 50, 40)));
    VerifyOneMessageWith("took too long to decode.");
    VerifyDocumentUnchanged();
  }

  void stoppedHelperTookTooLong() {
    DecoderLimits().WallMilliseconds = 300;
    UseDecoder(kMisbehaving, "stop");
    QVERIFY(!OpenPicture(Picture("next.bmp", 50, 40)));
    VerifyOneMessageWith("took too long to decode.");
    VerifyDocumentUnchanged();
  }

  void allocatingHelperTakesTooMuchMemory() {
    DecoderLimits().MarginBytes = uint64_t(32) << 20;
    UseDecoder(kMisbehaving, "allocate");
    QVERIFY(!OpenPicture(Picture("next.bmp", 50, 40)));
    VerifyOneMessageWith("takes more memory than allowed.");
    VerifyDocumentUnchanged();
  }

  void progressAppearsAndCancelEndsTheHelper() {
    UseDecoder(kMisbehaving, "stop");
    bool dialogSeen = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      TDecoderWait* wait = DecoderWaiting(Form());
      if (!wait || !wait->Dialog()) return;
      dialogSeen = true;
      poll.stop();
      QCOMPARE(wait->Dialog()->labelText(), QString("Decoding the picture..."));
      QTest::mouseClick(wait->Dialog()->findChild<QPushButton*>(), Qt::LeftButton);
    });
    poll.start(50);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!OpenPicture(Picture("next.bmp", 50, 40)));
    QVERIFY(dialogSeen);
    QVERIFY(timer.elapsed() >= TDecoderWait::kDialogDelayMs);
    QVERIFY(services->Messages.empty());  // cancelled: nothing to report
    VerifyDocumentUnchanged();
  }

  void closingTheWindowEndsTheHelper() {
    UseDecoder(kMisbehaving, "stop");
    pid_t helper = 0;
    QTimer::singleShot(100, [&] {
      helper = DecoderWaiting(Form())->Process().Pid();
      Form()->close();
    });
    QVERIFY(!OpenPicture(Picture("next.bmp", 50, 40)));
    QVERIFY(helper > 0);
    QVERIFY(!Form()->isVisible());
    QVERIFY(services->Messages.empty());
    // Reaped at once: the process is gone.
    QCOMPARE(::kill(helper, 0), -1);
    QVERIFY(!Form()->Document().IsOpen());  // the close ended the document that was open
  }

  void productPicturesGoThroughTheHelper() {
    TBitmap32 swatch;
    swatch.SetSize(60, 40);
    swatch.Clear(Color32(200, 30, 60));
    swatch.SaveToFile(folder->File("swatch.bmp"));
    Stop();
    folder->WritePalette("[Global]\nKey=0\n[Pic]\nCategory=1\nFilePath=" + folder->Path() +
                         "\nFileName=swatch.bmp\n");
    Start();
    ChooseProduct(0, 0);
    QCOMPARE(Label(Form(), "ImageProduct")->pixmap().size(), QSize(60, 40));
    QVERIFY(services->Messages.empty());

    // A helper that breaks its filter: the product picture was decoded by it, not in here.
    UseDecoder(kMisbehaving, "open");
    const qint64 shown = Label(Form(), "ImageProduct")->pixmap().cacheKey();
    Form()->CategoryButtonsCategoriesItemsClick(CategoryList(Form()));
    VerifyOneMessageWith("could not be decoded.");
    QCOMPARE(Label(Form(), "ImageProduct")->pixmap().cacheKey(), shown);
  }

  // Saving at full detail streams the photograph from the helper and writes what the save in this
  // process writes; a helper that dies while the file is being written leaves the file there as
  // it was, says why, and offers the working-size save.
  void savingStreamsThePhotographAndAHelperDyingWritesNothing() {
    const std::string photo = Picture("large.bmp", 1600, 1200);
    QVERIFY(OpenPicture(photo));
    QVERIFY(!Form()->Document().Photo);
    DrawingLayer(Form())->Bitmap().FillRectS(5, 5, 50, 50, Color32(250, 20, 20));
    Form()->ImgViewMouseUp(TMouseButton::mbLeft, 0, 10, 10);
    const std::string streamed = folder->File("streamed.jpg"), here = folder->File("here.jpg");
    QVERIFY(SaveAs(streamed));
    source.Use(nullptr);
    QCOMPARE(EditDocument(Form()).Save(here, 255), TDocument::TSaveOutcome::Saved);
    QVERIFY(FileBytes(streamed) == FileBytes(here));
    QVERIFY(services->Messages.empty());

    UseDecoder(kMisbehaving, "die");
    const std::string before = FileBytes(streamed);
    for (const TModalResult answer : {TModalResult::mrNo, TModalResult::mrYes}) {
      services->Messages.clear();
      services->Answers = {answer};
      QCOMPARE(SaveAs(streamed), answer == TModalResult::mrYes);
      VerifyOneMessageWith(
          "The photograph could not be read again to save it at full detail; nothing was written.");
      VerifyOneMessageWith("could not be decoded.");
      QCOMPARE(services->Messages[0].Type, TMsgDlgType::mtWarning);
      QCOMPARE(services->Messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo | DefaultButton(mbNo)));
      QCOMPARE(FileBytes(streamed) == before, answer == TModalResult::mrNo);
    }
  }

  void missingHelperIsAMessageNotADecodeInHere() {
    UseDecoder(folder->File("kosmara-decode"));
    QVERIFY(!OpenPicture(Picture("next.bmp", 50, 40)));
    VerifyOneMessageWith("The picture decoder of Kosmara is missing");
    VerifyDocumentUnchanged();
  }
};

QTEST_MAIN(TestDecoder)
#include "tst_Decoder.moc"
