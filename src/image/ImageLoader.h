#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "image/ImageMetadata.h"
#include "platform/core/Bitmap32.h"
#include "platform/core/Files.h"

// Image files decoded through FreeImage into a working-size TBitmap32. Nothing here touches window
// state: a caller decodes first and replaces its own state only when the load succeeded.

enum class TImageLoadError {
  None,
  Unreadable,
  UnknownFormat,
  TooLarge,
  Truncated,
  DecodeFailed,
  OutOfMemory
};

// Largest picture that opens, in file pixels (width x height): the 32-bit working copy of a
// picture at this limit takes 400 MB before it is reduced.
constexpr uint64_t kMaxImagePixels = 100'000'000;

// The most bytes the 32-bit copy of a picture may take (width x height x 4): what the machine can
// give (AvailableMemoryBytes), or the ceiling set by SetImageMemoryCeiling. No ceiling (the
// largest value) when neither is known.
uint64_t ImageMemoryCeiling();
// Replaces the machine's figure by bytes, for tests; nothing returns to the machine's figure.
void SetImageMemoryCeiling(std::optional<uint64_t> bytes);

// Whether a reduced picture keeps its full-size pixels as TLoadedImage::Photo (when they fit).
// Off unless set: opening then costs no more than the working picture, and saving reads the
// file again for its full detail.
bool KeepFullSizePhoto();
void SetKeepFullSizePhoto(bool keep);

// A load that failed. WidthOrig/HeightOrig hold the size the file declares when its header was
// read (0 x 0 when the decoder delivered nothing). Error() is the system's errno value for an
// Unreadable file that the system refused, 0 otherwise.
class EImageLoad : public std::runtime_error {
 public:
  EImageLoad(TImageLoadError kind, const std::string& message, uint32_t widthOrig = 0,
             uint32_t heightOrig = 0, int error = 0);
  TImageLoadError Kind() const { return FKind; }
  uint32_t WidthOrig() const { return FWidthOrig; }
  uint32_t HeightOrig() const { return FHeightOrig; }
  int Error() const { return FError; }

 private:
  TImageLoadError FKind;
  uint32_t FWidthOrig, FHeightOrig;
  int FError;
};

struct TLoadedImage {
  // Working-size pixels, top row first; every pixel keeps blue, green, red and alpha as decoded
  // (alpha 255 for pictures without transparency).
  TBitmap32 Bitmap;
  // Size of the decoded (upright) picture before any reduction, in file pixels.
  uint32_t WidthOrig = 0, HeightOrig = 0;
  // Working size / file size (see WorkingScale); above 1 when the picture was kept as it is.
  double SpotScale = 1.0;
  // The file's EXIF block and colour profile, for saving the retouched picture.
  TImageMetadata Metadata;
  // The decoded picture at its full size, upright (EXIF orientation applied), 32-bit, exactly the
  // pixels the working Bitmap was reduced from; null when Bitmap is not reduced (already full
  // size) or when it could not be kept (memory): kept only when its WidthOrig x HeightOrig x 4
  // bytes fit under ImageMemoryCeiling() beside the same again that opening needs.
  std::shared_ptr<const TBitmap32> Photo;
};

struct TImageFileFacts {
  std::string Name;                     // file name without folder
  std::optional<int64_t> ModifiedTime;  // seconds since the epoch; nothing for a missing file
  uint64_t SizeKB = 0;                  // bytes / 1024 rounded half to even; 0 for a missing file
};

TImageFileFacts ReadImageFileFacts(const std::string& path);

// FreeImage format code of the file, or kHeifImageFormat (HeifReader.h) for HEIC and AVIF: by
// content (first 16 bytes; not for files of fewer than 4 bytes), else by extension (case ignored):
// .TGA/.TARGA -> FIF_TARGA, .MNG -> FIF_MNG, .PCD -> FIF_PCD, .WBMP -> FIF_WBMP, .CUT -> FIF_CUT.
// -1 when neither tells.
int DetectImageFormat(const std::string& path);
// Whether DetectImageFormat gives a Windows bitmap (BMP) for the file.
bool IsBitmapFile(const std::string& path);

// Portrait (w < h): 768 / h, otherwise 1024 / w; divided in long double, returned as double.
// w and h must not both be 0 for the side used.
double WorkingScale(uint32_t w, uint32_t h);

// Working size for a picture of w x h file pixels at scale: RoundHalfEven(w * scale) x
// RoundHalfEven(h * scale), products in long double. Callers reduce only when scale <= 1.
void WorkingSize(uint32_t w, uint32_t h, double scale, int& outW, int& outH);

// Decodes the file (JPEGs and WebP pictures turned upright by their EXIF orientation, HEIF pictures
// by their container's transforms), reduces it with FreeImage's box filter when WorkingScale <= 1
// and returns the pixels, with the full-size picture as Photo (see TLoadedImage). A JPEG of three
// components that FreeImage does not turn is reduced row by row as libjpeg decodes it (the same
// pixels, without the full-size picture in memory unless it is kept as Photo). JPEGs are decoded with
// libjpeg's accurate integer transform and smooth colour upsampling (FreeImage's JPEG_ACCURATE), and
// their chroma sampling goes into Metadata. 16-bit pictures are rounded to 8 bits (RoundedTo8Bits);
// HEIF pictures of more than 8 bits are brought to 8 by libheif. Before any pixel is decoded the file must
// pass, in this order (each refusal throws EImageLoad):
// - Unreadable: the file is missing, not a regular file or cannot be opened for reading;
// - UnknownFormat: DetectImageFormat gives -1 or a format the open dialog does not offer (it
//   offers AVIF, BMP, HEIC/HEIF, ICO, JPEG, PBM, PCX, PGM, PNG, PPM, TGA, TIFF and WebP);
// - Truncated: the file ends within a header that the decoder reads unchecked: a Targa's header,
//   ID and colour map, an icon's first directory entry and the 40 bytes of its first image's
//   header, a WebP file's RIFF chunk, a HEIF container whose boxes run past the end of the file
//   (WidthOrig and HeightOrig 0 x 0);
// - DecodeFailed: the header states what FreeImage's decoder cannot read without running past its
//   buffers: an icon's bitmap whose bit count is not 1, 4, 8, 16, 24 or 32 or whose size does not
//   fit its directory entry (IconSizeHazard); a TIFF whose first directory gives no samples per
//   pixel; a PCX of several planes whose rows hold fewer bytes than its width takes;
// - PBM, PGM and PPM: the header is read first (ReadPnmHeader): DecodeFailed when it cannot be
//   read from the first 4096 bytes, Truncated when the file is shorter than PnmMinimumFileBytes,
//   DecodeFailed for sizes the decoder cannot count (PnmHeaderHazard);
// - JPEG: the whole file is read; DecodeFailed for more than kMaxJpegScans scans, or for more than
//   kMaxJpegScanPixels of its declared pixels times its scans (JpegWorkIsBounded). EXIF blocks that
//   are not sound (ExifBlockIsSound) are cut out of the bytes the decoder sees: the picture opens
//   without them (Metadata.Exif empty);
// - DecodeFailed: the header gives no size (for HEIF: libheif cannot read the container);
// - TooLarge: the declared width x height is above kMaxImagePixels;
// - OutOfMemory: the declared width x height x 4 bytes are above ImageMemoryCeiling;
// - Truncated: an uncompressed or run-length file (BMP, ICO with a bitmap inside, PBM, PCX, PGM,
//   PPM, TGA) is shorter than its header plus the fewest bytes that can hold the declared pixels.
// - DecodeFailed: a run-length Targa holds fewer bytes of pixel data per row than one pixel takes,
//   which FreeImage's decoder reads past its buffer for.
// Afterwards DecodeFailed when the decoder delivers no pixels or a pixel type that cannot be
// shown (Truncated when a HEIF picture's data ends early), OutOfMemory when a bitmap cannot be
// allocated.
TLoadedImage LoadImageFile(const std::string& path);
// The file at path opened for reading as LoadImageFile opens it; throws EImageLoad (Unreadable,
// with the system's errno) when it is missing, cannot be opened or is not a regular file. It never
// waits: a pipe or device is opened without blocking and refused by what the descriptor is.
TFd OpenPictureFile(const std::string& path);
// LoadImageFile without the reduction: the picture keeps its stored size, for pictures shown as
// they are (product pictures). A picture whose declared width or height is above maxSide is
// refused as TooLarge before any pixel is decoded.
TLoadedImage LoadImageFileAsStored(const std::string& path, uint32_t maxSide = UINT32_MAX);
// Called with the declared width and height once a file has passed every check above, before its
// pixels are decoded (the decoder process lowers its memory limit here).
using TBeforePixels = std::function<void(uint32_t declaredW, uint32_t declaredH)>;
// LoadImageFile (reduce) or LoadImageFileAsStored with maxSide on a file the caller opened, with
// the same checks and results; opens nothing. fd is read with pread and stays the caller's; name
// stands for the file in messages and tells the format by its extension where the content does not.
TLoadedImage LoadImageFromFd(int fd, const std::string& name, bool reduce, uint32_t maxSide = UINT32_MAX,
                             const TBeforePixels& beforePixels = {});

// The picture of LoadImageFromFd(fd, name, false, UINT32_MAX, beforePixels), handed on in bands of
// rows instead of as one bitmap, for a caller that consumes it row by row (saving at full size).
// Start comes once, with the upright width and height and the metadata, before the first band;
// Rows then brings every row exactly once, in order, top first: the first row's number and count
// rows of width pixels each, laid out one after the other (valid during the call only). JPEGs of
// three components that FreeImage does not turn are handed on as libjpeg decodes them, others
// once decoded whole. The same checks and refusals as LoadImageFromFd, thrown before Start; a
// picture that fails later throws after some bands were handed on.
struct TImageRowsReceiver {
  std::function<void(uint32_t width, uint32_t height, const TImageMetadata& metadata)> Start;
  std::function<void(uint32_t firstRow, uint32_t count, const TColor32* rows)> Rows;
};
void ReadImageRowsFromFd(int fd, const std::string& name, const TImageRowsReceiver& receiver,
                         const TBeforePixels& beforePixels = {});
