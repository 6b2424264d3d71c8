// Main window: opening a picture, its history files, and saving.
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <utility>

#include "app/FormMain.h"
#include "app/MainWindowRules.h"
#include "document/DecoderProcess.h"
#include "document/ImageLoader.h"
#include "document/ImageSaver.h"
#include "document/PictureDecoder.h"
#include "document/ui/FormOpacitySelect.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageTexts.h"
#include "platform/core/Services.h"
#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/ButtonCategory.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImgView32.h"

namespace {

// The default locale's short date with the year written in full ("15.12.2026", "12/15/2026").
QString StatusBarDateFormat() {
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  if (!format.contains("yyyy")) format.replace("yy", "yyyy");
  return format;
}

// The message for a picture that did not open, other than one of an unknown format: the
// language's sentence for the kind of failure, the file, and the reason or the declared size.
std::string ImageLoadMessage(const EImageLoad& e, const std::string& path) {
  std::string size;
  if (e.WidthOrig() > 0)
    size.append("\n").append(std::to_string(e.WidthOrig())).append(" x ").append(std::to_string(e.HeightOrig()));
  switch (e.Kind()) {
    case TImageLoadError::Unreadable:
      return FileMessage("ImageUnreadable", "The file cannot be read:", path, e.Error());
    case TImageLoadError::Truncated:
      return FileMessage("ImageTruncated", "The file is damaged or cut off:", path);
    case TImageLoadError::TooLarge:
      return FileMessage("ImageTooLarge",
                         "The picture is too large: Kosmara opens pictures of up to 100 megapixels.", path) +
             size;
    case TImageLoadError::OutOfMemory:
      return FileMessage("ImageNoMemory", "Not enough memory to open the picture:", path) + size;
    default:
      return FileMessage("ImageNotDecoded",
                         "The picture in this file cannot be read; the file may be damaged:", path);
  }
}

}  // namespace

void TFormMain::ActionOpenImageExecute() {
  if (!FormCloseQuery()) return;
  AttachCanvasHandlers(false);
  if (OpenPictureDialog->exec() == QDialog::Accepted && !OpenPictureDialog->selectedFiles().isEmpty()) {
    OpenChosenPicture(OpenPictureDialog->selectedFiles().first().toStdString());
  } else if (!sImageFileName.empty()) {
    AttachCanvasHandlers(true);
    QApplication::processEvents();
  }
}

void TFormMain::OpenChosenPicture(const std::string& FileName) {
  AttachCanvasHandlers(false);
  ImgView->setEnabled(false);
  if (OpenImage(FileName)) {
    isSaved = true;
    RememberRecentPicture(FileName);
  }
  TimerPause->start();
  if (!sImageFileName.empty()) AttachCanvasHandlers(true);
}

bool TFormMain::OpenImage(const std::string& FileName) {
  TLoadedImage image;
  try {
    image = DecodePicture(FileName, true);
  } catch (const EDecoderProcess& e) {
    if (const std::optional<std::string> text = DecoderFailureText(e, FileName)) {
      activateWindow();
      Services().MessageDlg(*text, TMsgDlgType::mtError, mbOK);
    }
    return false;
  } catch (const EImageLoad& e) {
    if (e.Kind() == TImageLoadError::UnknownFormat) {
      const std::string text = MessageText("TheFile", "Error reading langfile - OM167") + " \"" + FileName +
                               "\" \r\n" + MessageText("InvalidFormat", "Error reading langfile - OM167");
      Services().MessageDlg(text, TMsgDlgType::mtError, mbOK);
    } else {
      activateWindow();
      Services().MessageDlg(ImageLoadMessage(e, FileName), TMsgDlgType::mtInformation, mbOK);
    }
    return false;
  } catch (const std::bad_alloc&) {
    activateWindow();
    Services().MessageDlg(FileMessage("ImageNoMemory", "Not enough memory to open the picture:", FileName),
                          TMsgDlgType::mtInformation, mbOK);
    return false;
  }

  iEditCount = 0;
  iEditMaxCount = 0;
  HistoryRecord.clear();  // the products belong to the picture that is left
  FStrokeEndedEarly = false;
  ClearTempFiles();
  slTempFileList.clear();
  if (FormOpacitySelect) FormOpacitySelect->SetOpacity(255);
  sImageFileName = FileName;

  FImageFacts = ReadImageFileFacts(FileName);
  ShowImageFileFacts();
  FImageMetadata = std::move(image.Metadata);
  LoadImageFile(image);

  aGlossMatrix.SetSize(DrawLayer->Bitmap.Width(), DrawLayer->Bitmap.Height());
  if (!CategoryButtons->SelectedItem().Valid() && CategoryButtons->CategoryCount() > 0 &&
      CategoryButtons->Category(0)->ItemCount() > 0) {
    CategoryButtons->SelectItem(0, 0);
    CategoryButtonsCategoriesItemsClick(CategoryButtons);
  }
  UpdateControls(true);
  return true;
}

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

void TFormMain::LoadImageFile(const TLoadedImage& image) {
  iWidthOrig = image.WidthOrig;
  iHeightOrig = image.HeightOrig;
  StatusPanels[3]->setText(QString("%1 x %2").arg(iWidthOrig).arg(iHeightOrig));
  dSpotScale = image.SpotScale;
  aiSpotSize = SpotSizesAtScale(aiSpotSizeSetting, dSpotScale);
  GaugeBarSpotSizeChange(GaugeBarSpotSize);

  // The view's picture and the working copy keep their blend settings; only size and pixels change.
  TBitmap32& base = ImgView->Bitmap;
  base.AssignPixels(image.Bitmap);
  base.MasterAlpha = 255;
  ImgView->SetScale(1.0f);
  ImgView->BitmapChanged();
  Bmp32WORK->AssignPixels(image.Bitmap);

  DrawLayer->Scaled = true;
  DrawLayer->Location = TFloatRect{0, 0, float(base.Width()), float(base.Height())};
  DrawLayer->Bitmap.Assign(base);
  DrawLayer->Changed();

  Bmp32ORIG->Assign(*Bmp32WORK);
  Bmp32ORIG->MasterAlpha = 255;
  GaugeBarZoom->SetPosition(0);
}

void TFormMain::SetDrawLayerOpacity(uint8_t opacity) {
  if (!DrawLayer->Visible()) return;
  DrawLayer->Bitmap.MasterAlpha = opacity;
  DrawLayer->Changed();
}

void TFormMain::ActionSaveImageExecute() { SaveImage(); }

bool TFormMain::SaveImage(TSaveOccasion occasion) {
  EndStroke();
  SavePictureDialog->selectNameFilter(SavePictureDialog->nameFilters().value(2));  // "JPG-Graphics (*.jpg)"
  SavePictureDialog->setDefaultSuffix("jpg");
  if (SavePictureDialog->exec() != QDialog::Accepted || SavePictureDialog->selectedFiles().isEmpty())
    return false;
  return SaveImageAs(SavePictureDialog->selectedFiles().first().toStdString(), occasion);
}

bool TFormMain::SaveImageAs(const std::string& FileName, TSaveOccasion occasion) {
  // The layer on screen keeps the comparison opacity; a copy takes another one.
  const TBitmap32* layer = &DrawLayer->Bitmap;
  TBitmap32 otherOpacity;
  if (const uint8_t opacity = SavedLayerOpacity(occasion, layer->MasterAlpha);
      opacity != layer->MasterAlpha) {
    otherOpacity.Assign(*layer);
    otherOpacity.MasterAlpha = opacity;
    layer = &otherOpacity;
  }
  try {
    const TSaveRequest request{ImgView->Bitmap, *layer, iWidthOrig, iHeightOrig, FImageMetadata};
    if (SaveImageFile(FileName, request) == TSaveResult::NothingToSave) return false;
  } catch (const ESaveImage& e) {
    Services().MessageDlg(
        FileMessage("ImageNotSaved", "The picture could not be saved as:", e.FileName(), e.Error()),
        TMsgDlgType::mtError, mbOK);
    return false;
  }
  isSaved = true;
  UpdateControls(true);
  return true;
}

void TFormMain::ActionSaveSpotExecute() {
  const size_t i = size_t(iCurrentCategoryIndex);
  if (iCurrentCategoryIndex < 0 || i >= aiSpotSize.size() || i >= aiIntensity.size()) return;
  const std::string n = std::to_string(iCurrentCategoryIndex);
  try {
    TIniFile ini(sIniFileName);
    ini.WriteInteger("Spot", "SpotSize" + n, SpotSliderValue(aiSpotSize[i], dSpotScale));
    ini.WriteInteger("Spot", "Intensity" + n, aiIntensity[i]);
  } catch (const EIniFileError& e) {
    Services().MessageDlg(SettingsMessage(e), TMsgDlgType::mtError, mbOK);
  }
}
