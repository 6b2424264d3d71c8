#include "support/ImageSaveReference.h"

bool SaveImageFileReference(const std::string& fileName, const TSaveRequest& request) {
  TFreeImageBitmap dib32 = Bitmap32ToFreeImage(ComposeForSaving(request.Base, request.Layer));
  if (!dib32) return false;
  TFreeImageBitmap picture(FreeImage_ConvertTo24Bits(dib32.get()));
  dib32.reset();
  if (!picture) return false;
  if (FreeImage_GetWidth(picture.get()) != request.WidthOrig ||
      FreeImage_GetHeight(picture.get()) != request.HeightOrig)
    picture.reset(
        FreeImage_Rescale(picture.get(), int(request.WidthOrig), int(request.HeightOrig), FILTER_BOX));
  if (!picture) return false;
  const TSaveFormat format = SaveFormatFor(fileName);
  return FreeImage_Save(FREE_IMAGE_FORMAT(format.Format), picture.get(), fileName.c_str(), format.Flags);
}
