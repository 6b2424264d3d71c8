/*
 * Composes the request's base and layer, reduces them to 24 bits, scales to the original size and
 * saves with FreeImage. Each step hands its bitmap to the next, and a null one ends the work with
 * false before anything is written.
 */
#include "support/ImageSaveReference.h"

bool SaveImageFileReference(const std::string& fileName, const TSaveRequest& request) {
  TFreeImageBitmap dib32 = Bitmap32ToFreeImage(ComposeForSaving(request.Base, request.Layer));
  if (!dib32) return false;
  TFreeImageBitmap picture(FreeImage_ConvertTo24Bits(dib32.get()));
  dib32.reset();
  if (!picture) return false;
  // Rescaling is skipped at equal size, so the pixels then reach the encoder unfiltered.
  if (FreeImage_GetWidth(picture.get()) != request.WidthOrig ||
      FreeImage_GetHeight(picture.get()) != request.HeightOrig)
    picture.reset(
        FreeImage_Rescale(picture.get(), int(request.WidthOrig), int(request.HeightOrig), FILTER_BOX));
  if (!picture) return false;
  const TSaveFormat format = SaveFormatFor(fileName);
  int flags = format.Flags;
  if (format.Format == FIF_JPEG) {
    // The sampling is matched exactly; a JPEG with another one returns false before the save.
    const TChromaSampling s = request.Metadata.ChromaSampling;
    if (s == TChromaSampling{1, 1})
      flags |= JPEG_SUBSAMPLING_444;
    else if (s == TChromaSampling{2, 1})
      flags |= JPEG_SUBSAMPLING_422;
    else if (s == TChromaSampling{2, 2})
      flags |= JPEG_SUBSAMPLING_420;
    else if (s == TChromaSampling{4, 1})
      flags |= JPEG_SUBSAMPLING_411;
    else
      return false;
  }
  return FreeImage_Save(FREE_IMAGE_FORMAT(format.Format), picture.get(), fileName.c_str(), flags);
}
