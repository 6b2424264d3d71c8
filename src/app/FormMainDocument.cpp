// Main window: opening a picture, its history files, and saving.
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <utility>

#include "app/ErrorMessages.h"
#include "app/FormMain.h"
#include "app/MainWindowRules.h"
#include "app/NavigationRules.h"
#include "app/SaveOptions.h"
#include "app/SaveOptionsDialog.h"
#include "app/SaveWait.h"
#include "decoder/DecoderFailure.h"
#include "document/ui/FormOpacitySelect.h"
#include "image/ImageLoader.h"
#include "image/ImageSaver.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageTexts.h"
#include "platform/core/Services.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/ButtonCategory.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"
#include "platform/widgets/PlainText.h"

namespace {

// The default locale's short date with the year written in full ("15.12.2026", "12/15/2026").
QString StatusBarDateFormat() {
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  // The test for "yyyy" must come first, since replace would turn each "yy" of it into four
  // letters: "dd.MM.yy" becomes "dd.MM.yyyy", but "dd.MM.yyyy" would end with eight.
  if (!format.contains("yyyy")) format.replace("yy", "yyyy");
  return format;
}

}  // namespace

void TFormMain::ActionOpenImageExecute() {
  if (!FormCloseQuery()) return;
  // Painting is off while the dialog is up. OpenChosenPicture attaches the handlers again after a
  // choice, the last branch after a cancel; with no document open they stay off.
  AttachCanvasHandlers(false);
  // The folder last opened from, kept across runs; the program folder the first time.
  const std::string last = TIniFile(sIniFileName).ReadString("Folders", "Open", "");
  // A folder that was never kept, or has gone since, fails DirectoryExists and gives way to the
  // program folder.
  OpenPictureDialog->setDirectory(QString::fromStdString(DirectoryExists(last) ? last : sProgramFolder));
  if (OpenPictureDialog->exec() == QDialog::Accepted && !OpenPictureDialog->selectedFiles().isEmpty()) {
    const std::string chosen = OpenPictureDialog->selectedFiles().first().toStdString();
    try {
      const std::string folder = QFileInfo(QString::fromStdString(chosen)).absolutePath().toStdString();
      TIniFile(sIniFileName).WriteString("Folders", "Open", '"' + folder + '"');
    } catch (const EFileError&) {
      // The folder is only a convenience: a settings file that cannot be written costs nothing here.
    }
    OpenChosenPicture(chosen);
  } else if (FDocument.IsOpen()) {
    AttachCanvasHandlers(true);
    QApplication::processEvents();
  }
}

// The dialog, a drop and a picture on the command line all come through here. The view stays
// disabled until TimerPauseTimer enables it again, so the timer must start after a failed open
// too.
void TFormMain::OpenChosenPicture(const std::string& FileName) {
  AttachCanvasHandlers(false);
  ImgView->setEnabled(false);
  if (OpenImage(FileName, TDocument::TOpened::Chosen)) RememberRecentPicture(FileName);
  TimerPause->start();
  // Asks the document, not the result of OpenImage: after a failed open the earlier picture is
  // still there and must stay paintable.
  if (FDocument.IsOpen()) AttachCanvasHandlers(true);
}

// The picture is loaded into a local image first, and the document is touched only once that has
// worked. Each failure handled here returns false with the earlier picture, its history and the
// status bar as they were.
bool TFormMain::OpenImage(const std::string& FileName, TDocument::TOpened opened) {
  TLoadedImage image;
  try {
    image = FDocument.Source().Working(FileName);
  } catch (const EDecoderProcess& e) {
    // A cancelled decoding has no text and ends without a message.
    if (const std::optional<std::string> text = DecoderFailureText(e, FileName)) {
      activateWindow();
      Services().MessageDlg(*text, TMsgDlgType::mtError, mbOK);
    }
    return false;
  } catch (const EImageLoad& e) {
    const bool unknown = e.Kind() == TImageLoadError::UnknownFormat;
    if (!unknown) activateWindow();
    Services().MessageDlg(MessageFor(e, TErrorTask::OpenPicture, FileName),
                          unknown ? TMsgDlgType::mtError : TMsgDlgType::mtInformation, mbOK);
    return false;
  } catch (const std::bad_alloc& e) {
    activateWindow();
    Services().MessageDlg(MessageFor(e, TErrorTask::OpenPicture, FileName), TMsgDlgType::mtInformation, mbOK);
    return false;
  }

  if (FormOpacitySelect) FormOpacitySelect->SetOpacity(255);
  // The image is moved into the document and must not be used below this line.
  FDocument.Open(FileName, std::move(image), opened);
  FImageFacts = ReadImageFileFacts(FileName);
  ShowImageFileFacts();
  ShowOpenedPicture();
  // With no product selected, the first item of the first category is taken and its click handler
  // called directly, so that there is something to paint with. A selection already made is kept
  // for the next picture.
  if (!CategoryButtons->SelectedItem().Valid() && CategoryButtons->CategoryCount() > 0 &&
      CategoryButtons->Category(0)->ItemCount() > 0) {
    CategoryButtons->SelectItem(0, 0);
    CategoryButtonsCategoriesItemsClick(CategoryButtons);
  }
  UpdateControls(true);
  return true;
}

// Also runs after a change of language, which is why the facts are kept in FImageFacts: date, size
// and the invalid date text are formatted afresh without reading the file again.
void TFormMain::ShowImageFileFacts() {
  if (!FImageFacts) return;
  StatusPanels[0]->setText(QString::fromStdString(FImageFacts->Name));
  StatusPanels[1]->setText(
      FImageFacts->ModifiedTime
          ? QLocale().toString(QDateTime::fromSecsSinceEpoch(*FImageFacts->ModifiedTime).date(),
                               StatusBarDateFormat())
          : QString::fromStdString(MessageText("InvalidFileDate", "Invalid file date")));
  StatusPanels[2]->setText(QString("%1 KB").arg(QLocale().toString(qulonglong(FImageFacts->SizeKB))));
}

void TFormMain::ShowOpenedPicture() {
  StatusPanels[3]->setText(QString("%1 x %2").arg(FDocument.iWidthOrig).arg(FDocument.iHeightOrig));
  // SpotSizeSettings hold slider values, SpotSizes the same sizes at this picture's scale, so they
  // are worked out anew for each picture.
  FBrush.SpotSizes = SpotSizesAtScale(FBrush.SpotSizeSettings, FDocument.dSpotScale);
  // Called directly because the slider itself has not moved; the outline radius still has to
  // follow the new spot scale.
  GaugeBarSpotSizeChange(GaugeBarSpotSize);

  // The view's picture keeps its blend settings; only size and pixels change.
  TBitmap32& base = ImgView->Bitmap;
  base.AssignPixels(FDocument.Bmp32ORIG);
  base.MasterAlpha = 255;
  ImgView->SetScale(1.0f);
  ImgView->BitmapChanged();
  // Scrolls back to the top left corner: with the bars at 120 and 40 this is ScrollBy(-120, -40).
  ImgView->ScrollBy(-ImgView->horizontalScrollBar()->value(), -ImgView->verticalScrollBar()->value());

  DrawLayer->Scaled = true;
  // The layer covers the whole base picture, so one of 800 x 600 gives the rectangle 0, 0, 800,
  // 600. It must be set again whenever the picture's size changes.
  DrawLayer->Location = TFloatRect{0, 0, float(base.Width()), float(base.Height())};
  DrawLayer->Changed();
  GaugeBarZoom->SetPosition(OpeningZoomPosition([this](int p) { return PictureFitsAtZoom(p); }));
}

void TFormMain::SetDrawLayerOpacity(uint8_t opacity) {
  // While the photograph is shown alone the layer is hidden and the value is dropped here;
  // ShowOriginal makes the layer visible first and then passes the present opacity in again.
  if (!DrawLayer->Visible()) return;
  DrawLayer->Bitmap().MasterAlpha = opacity;
  DrawLayer->Changed();
}

void TFormMain::ActionSaveImageExecute() { SaveImage(); }

void TFormMain::ActionSaveOptionsExecute() {
  TSaveOptionsDialog dialog(this, ReadJpegSaveOptions(sIniFileName));
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    // Nothing else needs to be told: SaveImageAs reads the options from the settings file at each
    // save.
    WriteJpegSaveOptions(sIniFileName, dialog.Options());
  } catch (const EFileError& e) {
    Services().MessageDlg(MessageFor(e, TErrorTask::WriteSettings), TMsgDlgType::mtError, mbOK);
  }
}

bool TFormMain::SaveImage(TSaveOccasion occasion) {
  // Paint not yet in a history step is recorded before the dialog opens. The result is not needed,
  // as a stroke that could not be recorded stays in the picture and is saved with it.
  EndStroke();
  // Picks by position, so the JPG filter must stay third in the list in every language; value(2)
  // gives an empty string if the list is shorter.
  SavePictureDialog->selectNameFilter(SavePictureDialog->nameFilters().value(2));  // "JPG-Graphics (*.jpg)"
  SavePictureDialog->setDefaultSuffix("jpg");
  if (FDocument.IsOpen()) {
    const QFileInfo opened(QString::fromStdString(FDocument.sImageFileName));
    SavePictureDialog->setDirectory(opened.absolutePath());
    SavePictureDialog->selectFile(QString::fromStdString(ProposedSaveName(opened.fileName().toStdString())));
  }
  if (SavePictureDialog->exec() != QDialog::Accepted || SavePictureDialog->selectedFiles().isEmpty())
    return false;
  return SaveImageAs(SavePictureDialog->selectedFiles().first().toStdString(), occasion);
}

bool TFormMain::SaveImageAs(const std::string& FileName, TSaveOccasion occasion) {
  // Taken once, so that a second attempt at working size uses the same opacity as the first.
  const uint8_t opacity = SavedLayerOpacity(occasion, FDocument.Drawing.MasterAlpha);
  // On a thread of its own, with progress and Cancel once it takes long; the dialog keeps every
  // window from the document meanwhile.
  const auto save = [&](TDocument::TSaveDetail detail) {
    // Starts as a value that counts as not saved below, and changes only when Save returns. The
    // job writes to this local and reads jpeg by reference, so Run must not return before the job
    // has ended.
    TDocument::TSaveOutcome outcome = TDocument::TSaveOutcome::NothingToSave;
    TSaveWait wait(this, QString::fromStdString(MessageText("SaveProgress", "Saving the picture...")),
                   QString::fromStdString(MessageText("DecodeCancel", "Cancel")));
    const TJpegSaveOptions jpeg = ReadJpegSaveOptions(sIniFileName);
    wait.Run([&](const TSaveProgress& progress) {
      outcome = FDocument.Save(FileName, opacity, detail, progress, jpeg);
    });
    return outcome;
  };
  try {
    TDocument::TSaveOutcome outcome = save(TDocument::TSaveDetail::Full);
    if (outcome == TDocument::TSaveOutcome::PhotographChanged ||
        outcome == TDocument::TSaveOutcome::PhotographUnreadable) {
      // The work is never lost for it: the working picture can still be saved.
      const std::string text =
          (outcome == TDocument::TSaveOutcome::PhotographChanged
               ? FileMessage("PhotoChanged", "The photograph has changed or is gone since it was opened:",
                             FDocument.sImageFileName)
               : PhotographFailureText(FDocument.PhotographFailure())) +
          "\r\n" +
          MessageText("PhotoChangedSaveWorking",
                      "Save the retouched picture at the opened size from the working picture, without the "
                      "photograph's full detail?");
      // No is the default button, so Enter alone does not accept the loss of detail.
      if (Services().MessageDlg(text, TMsgDlgType::mtWarning, mbYes | mbNo | DefaultButton(mbNo)) !=
          TModalResult::mrYes)
        return false;
      outcome = save(TDocument::TSaveDetail::WorkingSize);
    }
    // NothingToSave ends here as well; true is returned only for a file that was written.
    if (outcome != TDocument::TSaveOutcome::Saved) return false;
  } catch (const ESaveCancelled&) {
    return false;  // the artist's own choice: nothing written, nothing to say
  } catch (const EFileError& e) {
    Services().MessageDlg(MessageFor(e, TErrorTask::SavePicture), TMsgDlgType::mtError, mbOK);
    return false;
  }
  ShowSaved(FileName, FDocument.MetadataLeftOut());
  UpdateControls(true);
  return true;
}

void TFormMain::ShowSaved(const std::string& FileName, const TMetadataLeftOut& left) {
  std::string text = MessageText("PictureSaved", "Saved as") + " \"" + ExtractFileName(FileName) + "\".";
  // Only one of the two EXIF notes appears, and left out wins over trimmed. The profile note is
  // separate and can follow either.
  if (left.ExifLeftOut)
    text += ' ' + MessageText("ExifLeftOut", "The EXIF data was too large for the file and was left out.");
  else if (left.ExifTrimmed)
    text += ' ' + MessageText("ExifTrimmed",
                              "The EXIF data was too large for the file: saved without maker notes.");
  if (left.ProfileLeftOut)
    text += ' ' +
            MessageText("ProfileLeftOut", "The colour profile could not go into the file and was left out.");
  // The message goes away by itself after 20000 ms, that is 20 seconds.
  StatusBar->showMessage(QString::fromStdString(text), 20000);
}

// Swaps only the part in front of the title. The part set last time is kept in a property and cut
// off first; what follows, such as the client's name added by ReceivePicture, stays. On the first
// call the property is empty and nothing is cut.
void TFormMain::UpdateWindowTitle() {
  const QString part = PlainWindowTitle(QString::fromStdString(
      TitleFilePart(FDocument.IsOpen() ? ExtractFileName(FDocument.sImageFileName) : std::string(),
                    FDocument.HasUnsavedWork())));
  QString title = windowTitle();
  const QString was = property(kTitlePrefix).toString();
  if (title.startsWith(was)) title.remove(0, was.size());
  setProperty(kTitlePrefix, part);
  setWindowTitle(part + title);
}

// Rethrows the stored exception to get its type back. A decoder failure adds its own reason on a
// further line, while a null pointer or a type not derived from std::exception ends in the general
// text.
std::string TFormMain::PhotographFailureText(std::exception_ptr failure) const {
  const std::string& file = FDocument.sImageFileName;
  try {
    // Rethrowing a null exception_ptr is undefined, so it is tested first.
    if (failure) std::rethrow_exception(failure);
  } catch (const EDecoderProcess& e) {
    std::string text = MessageFor(e, TErrorTask::ReadPhotograph, file);
    if (const std::optional<std::string> reason = DecoderFailureText(e, file)) text += "\r\n" + *reason;
    return text;
  } catch (const std::exception& e) {
    return MessageFor(e, TErrorTask::ReadPhotograph, file);
  } catch (...) {
  }
  return MessageFor(std::exception(), TErrorTask::ReadPhotograph, file);
}

void TFormMain::ActionSaveSpotExecute() {
  const std::optional<size_t> i = FBrush.CurrentCategory();
  if (!i) return;
  const std::string n = std::to_string(*i);
  try {
    TIniFile ini(sIniFileName);
    // The size in use depends on the open picture's scale, so it is turned back into a slider
    // value before it is written. Category 2 goes to the keys SpotSize2 and Intensity2.
    ini.WriteInteger("Spot", "SpotSize" + n, SpotSliderValue(FBrush.SpotSizes[*i], FDocument.dSpotScale));
    ini.WriteInteger("Spot", "Intensity" + n, FBrush.Intensities[*i]);
  } catch (const EFileError& e) {
    Services().MessageDlg(MessageFor(e, TErrorTask::WriteSettings), TMsgDlgType::mtError, mbOK);
  }
}
