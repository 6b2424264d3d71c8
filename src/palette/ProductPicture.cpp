/*
 * Produces the picture for a product, either decoded from its file or drawn as a placeholder over
 * the picture shown before, and then makes the corner colour transparent. A missing file and an
 * oversized picture both lead to the placeholder, while other failures reach the caller as
 * exceptions.
 */
#include "palette/ProductPicture.h"

#include "image/ImageLoader.h"
#include "platform/core/Files.h"
#include "platform/core/Rounding.h"

TProductPicture ProductPicture(TPictureSource& source, const std::string& path, const TBitmap32& shown,
                               int controlWidth, const TBitmap32& text) {
  TProductPicture result;
  bool placeholder = !FileExists(path);
  if (!placeholder) {
    if (!IsBitmapFile(path))
      throw EImageLoad(TImageLoadError::UnknownFormat, "The file \"" + path + "\" is not a bitmap.");
    try {
      result.Bitmap = source.AsStored(path, kMaxProductPictureSide).Bitmap;
      result.ControlHeight = result.Bitmap.Height();
      // Whatever decoded it, a larger picture than asked for is not shown either.
      placeholder = result.Bitmap.Width() > int(kMaxProductPictureSide) ||
                    result.Bitmap.Height() > int(kMaxProductPictureSide);
    } catch (const EImageLoad& e) {
      // Only an oversized picture falls back to the placeholder; other decoding errors go on to
      // the caller.
      if (e.Kind() != TImageLoadError::TooLarge) throw;
      placeholder = true;
    }
  }
  if (placeholder) {
    result.ControlHeight = kProductPlaceholderHeight;
    // Replaces an oversized decoded picture too, and the result keeps the size of shown.
    result.Bitmap.Assign(shown);
    result.Bitmap.FillRectS(0, 0, controlWidth, kProductPlaceholderHeight, Color32(255, 255, 255));
    // The draw settings are read from the source bitmap, so they are set on a copy and text stays
    // unchanged.
    TBitmap32 stamp;
    stamp.Assign(text);
    stamp.DrawMode = TDrawMode::dmBlend;
    stamp.CombineMode = TCombineMode::cmMerge;
    stamp.MasterAlpha = 255;
    // A width of 5 gives 2.5 and rounds to 2; 7 gives 3.5 and rounds to 4.
    stamp.DrawTo(result.Bitmap, static_cast<int>(RoundHalfEven(text.Width() / 2.0L)),
                 static_cast<int>(RoundHalfEven(text.Height() / 2.0L)));
  }
  MakeCornerColourTransparent(result.Bitmap);
  return result;
}

void MakeCornerColourTransparent(TBitmap32& picture) {
  if (picture.Empty()) return;
  // Alpha is masked off on both sides of the comparison; a match keeps its colour bits, so
  // 0xFFFFFFFF becomes 0x00FFFFFF.
  const TColor32 corner = picture.Pixel(0, 0) & 0x00FFFFFFu;
  TColor32* p = picture.Bits();
  for (size_t i = 0, n = size_t(picture.Width()) * size_t(picture.Height()); i < n; ++i)
    if ((p[i] & 0x00FFFFFFu) == corner) p[i] &= 0x00FFFFFFu;
}
