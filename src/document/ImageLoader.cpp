/*
 * Opens an image file and turns it into a top-down 32-bit picture of working size, along with
 * facts about the original. LoadImageFile finds the format, decodes, converts pixel layouts that
 * CopyRows cannot take, shrinks the bitmap if needed and copies the rows out. Failures it detects
 * on the way are thrown as EImageLoad, which carries the original size once decoding has revealed
 * it.
 */
#include "document/ImageLoader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "document/FreeImageBitmap.h"
#include "document/FreeImageMessages.h"
#include "platform/core/Files.h"
#include "platform/core/Rounding.h"

namespace {

// Eight bits alone is not enough: a palette image also has 8, but its bytes are colour indices,
// and CopyRows would show them as grey levels.
bool IsPlainGrey(FIBITMAP* dib) {
  return FreeImage_GetBPP(dib) == 8 && FreeImage_GetColorType(dib) == FIC_MINISBLACK &&
         !FreeImage_IsTransparent(dib);
}

// Bitmaps whose pixels CopyRows can take as they are: rescaling them before widening to 32 bits
// gives the same colour bytes as widening first, because the box filter works channel by channel.
bool IsDirectlyCopyable(FIBITMAP* dib) {
  if (FreeImage_GetImageType(dib) != FIT_BITMAP) return false;
  const unsigned bpp = FreeImage_GetBPP(dib);
  return bpp == 32 || bpp == 24 || IsPlainGrey(dib);
}

// Rows of a copyable bitmap into out (sized here), bottom-up FreeImage rows to top-down ones,
// widened to B, G, R, A with alpha 255 where the source has none.
void CopyRows(FIBITMAP* dib, TBitmap32& out) {
  const int w = int(FreeImage_GetWidth(dib)), h = int(FreeImage_GetHeight(dib));
  const unsigned bpp = FreeImage_GetBPP(dib);
  out.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    // Each row is fetched by number because FreeImage pads rows to a multiple of 4 bytes: three
    // 24-bit pixels take 9 bytes but occupy 12.
    const BYTE* src = FreeImage_GetScanLine(dib, h - 1 - y);
    TColor32* dst = out.ScanLine(y);
    if (bpp == 32) {
      std::memcpy(dst, src, size_t(w) * 4);
    } else if (bpp == 24) {
      for (int x = 0; x < w; ++x, src += 3)
        dst[x] = 0xFF000000u | TColor32(src[2]) << 16 | TColor32(src[1]) << 8 | src[0];
    } else {
      // Multiplying by 0x010101 repeats the grey byte in all three colour channels: 0x80 becomes
      // 0x808080.
      for (int x = 0; x < w; ++x) dst[x] = 0xFF000000u | TColor32(src[x]) * 0x010101u;
    }
  }
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

EImageLoad::EImageLoad(TImageLoadError kind, const std::string& message, uint32_t widthOrig,
                       uint32_t heightOrig)
    : std::runtime_error(message), FKind(kind), FWidthOrig(widthOrig), FHeightOrig(heightOrig) {}

TImageFileFacts ReadImageFileFacts(const std::string& path) {
  TImageFileFacts facts;
  facts.Name = ExtractFileName(path);
  facts.ModifiedTime = FileModificationTime(path);
  // Halves go to the even number: 1536 bytes (1.5) and 2560 bytes (2.5) both give 2. SizeKB keeps
  // its default when the size cannot be read.
  if (auto size = FileSize(path)) facts.SizeKB = uint64_t(RoundHalfEven((long double)*size / 1024.0L));
  return facts;
}

int DetectImageFormat(const std::string& path) {
  PrepareFreeImage();
  const FREE_IMAGE_FORMAT byContent = FreeImage_GetFileType(path.c_str(), 16);
  // Content outranks the name, so a PNG named .tga still loads as PNG; the extension decides only
  // when no signature is recognised.
  if (byContent != FIF_UNKNOWN) return byContent;
  std::string ext = ExtractFileExt(path);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
  if (ext == ".TGA" || ext == ".TARGA") return FIF_TARGA;
  if (ext == ".MNG") return FIF_MNG;
  if (ext == ".PCD") return FIF_PCD;
  if (ext == ".WBMP") return FIF_WBMP;
  if (ext == ".CUT") return FIF_CUT;
  return FIF_UNKNOWN;
}

// Portraits are fitted to 768 high, everything else, squares included, to 1024 wide. So 4000 x
// 3000 gives 0.256 and 1024 x 768, while 3000 x 4000 gives 0.192 and 576 x 768.
double WorkingScale(uint32_t w, uint32_t h) { return w < h ? double(768.0L / h) : double(1024.0L / w); }

void WorkingSize(uint32_t w, uint32_t h, double scale, int& outW, int& outH) {
  // At least one pixel per side, so that a sliver of a picture still has something to show.
  outW = int(std::max<int64_t>(1, RoundHalfEven((long double)w * scale)));
  // For a 5000 x 1 picture the scale is 0.2048 and the height would round to 0; the lower bound
  // makes it 1.
  outH = int(std::max<int64_t>(1, RoundHalfEven((long double)h * scale)));
}

TLoadedImage LoadImageFile(const std::string& path) {
  const auto fif = FREE_IMAGE_FORMAT(DetectImageFormat(path));
  if (fif == FIF_UNKNOWN)
    throw EImageLoad(TImageLoadError::UnknownFormat,
                     "The file " + Quoted(path) + " is not in an image format that can be read.");

  // JPEG_EXIFROTATE turns a camera portrait upright; the sizes below are then the upright ones.
  TFreeImageBitmap dib(FreeImage_Load(fif, path.c_str(), fif == FIF_JPEG ? JPEG_EXIFROTATE : 0));
  const uint32_t widthOrig = dib ? FreeImage_GetWidth(dib.get()) : 0;
  const uint32_t heightOrig = dib ? FreeImage_GetHeight(dib.get()) : 0;
  // A failed load leaves dib empty and both sizes 0, so this one test covers it too.
  if (widthOrig == 0 || heightOrig == 0)
    throw EImageLoad(TImageLoadError::DecodeFailed,
                     WithFreeImageMessage("The file " + Quoted(path) + " could not be decoded"));
  TLoadedImage image;
  image.Metadata = ReadImageMetadata(dib.get(), path, fif);
  auto outOfMemory = [&] {
    return EImageLoad(TImageLoadError::OutOfMemory,
                      WithFreeImageMessage("Not enough memory to open the file " + Quoted(path)), widthOrig,
                      heightOrig);
  };

  if (!IsDirectlyCopyable(dib.get())) {
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib.get());
    // Besides standard bitmaps only 16-bit-per-channel RGB and RGBA go on to the conversion; other
    // types, such as floating point, are refused here.
    if (type != FIT_BITMAP && type != FIT_RGB16 && type != FIT_RGBA16)
      throw EImageLoad(TImageLoadError::DecodeFailed,
                       "The file " + Quoted(path) + " holds a pixel format that cannot be shown.", widthOrig,
                       heightOrig);
    dib.reset(FreeImage_ConvertTo32Bits(dib.get()));
    if (!dib) throw outOfMemory();
  }

  image.WidthOrig = widthOrig;
  image.HeightOrig = heightOrig;
  image.SpotScale = WorkingScale(widthOrig, heightOrig);
  // A small picture keeps its own size but also its scale above 1: 800 x 600 stays as it is with
  // SpotScale 1.28.
  if (image.SpotScale <= 1.0) {
    int w, h;
    WorkingSize(widthOrig, heightOrig, image.SpotScale, w, h);
    dib.reset(FreeImage_Rescale(dib.get(), w, h, FILTER_BOX));
    if (!dib) throw outOfMemory();
  }
  try {
    CopyRows(dib.get(), image.Bitmap);
  } catch (const std::bad_alloc&) {
    // Allocation failure while copying is reported like a failed conversion or rescale, so callers
    // need to handle just one exception type for it.
    throw outOfMemory();
  }
  return image;
}
