#include "image/ImageLoader.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "image/BoxReducer.h"
#include "image/ExifOrientation.h"
#include "image/FreeImageBitmap.h"
#include "image/FreeImageFdReader.h"
#include "image/FreeImageMessages.h"
#include "image/HeifReader.h"
#include "image/JpegRowReader.h"
#include "image/PictureKind.h"
#include "image/ReaderGuards.h"
#include "image/RoundedSamples.h"
#include "image/WebpReader.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/core/Rounding.h"

namespace {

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

// w pixels of three bytes (blue, green, red) as B, G, R, 255.
void WidenBgrRow(const BYTE* src, int w, TColor32* dst) {
  // Four bytes at a time: blue, green, red and the next pixel's blue, which alpha replaces. The
  // row's last pixel is read by its three bytes, which may end the buffer.
  for (int x = 0; x + 1 < w; ++x) {
    uint32_t v;
    std::memcpy(&v, src + 3 * size_t(x), 4);
    dst[x] = v | 0xFF000000u;
  }
  const BYTE* last = src + 3 * size_t(w - 1);
  dst[w - 1] = 0xFF000000u | TColor32(last[2]) << 16 | TColor32(last[1]) << 8 | last[0];
}

// Rows of a copyable bitmap into out (sized here unless it has the bitmap's size already),
// bottom-up FreeImage rows to top-down ones, widened to B, G, R, A with alpha 255 where the source
// has none.
void CopyRows(FIBITMAP* dib, TBitmap32& out) {
  const int w = int(FreeImage_GetWidth(dib)), h = int(FreeImage_GetHeight(dib));
  const unsigned bpp = FreeImage_GetBPP(dib);
  if (out.Width() != w || out.Height() != h) out.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    const BYTE* src = FreeImage_GetScanLine(dib, h - 1 - y);
    TColor32* dst = out.ScanLine(y);
    if (bpp == 32) {
      std::memcpy(dst, src, size_t(w) * 4);
    } else if (bpp == 24) {
      WidenBgrRow(src, w, dst);
    } else {
      for (int x = 0; x < w; ++x) dst[x] = 0xFF000000u | TColor32(src[x]) * 0x010101u;
    }
  }
}

// count pixels in a mapping of their own, which the bitmap gives back when done; the kernel
// hands them out zeroed, in huge pages where it can (the full-size picture takes tens of
// megabytes, which 4 KB pages would bring in one fault at a time).
TBitmap32Storage MappedPixels(size_t count) {
  const size_t bytes = std::max<size_t>(count, 1) * sizeof(TColor32);
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  ::madvise(mapped, bytes, MADV_HUGEPAGE);
  return TBitmap32Storage::Adopt(static_cast<TColor32*>(mapped), count,
                                 [mapped, bytes] { ::munmap(mapped, bytes); });
}

// An empty w x h bitmap for the full-size picture of a reduced one, when it is to be kept
// (KeepFullSizePhoto) and fits beside the same again (what opening a picture of this size the
// plain way needs); null otherwise, or when the memory cannot be had: saving then reads the file
// again.
std::shared_ptr<TBitmap32> FullSizePhotoFor(uint32_t w, uint32_t h) {
  const uint64_t pixels = uint64_t(w) * h;
  if (!KeepFullSizePhoto() || pixels * 4 * 2 > ImageMemoryCeiling()) return nullptr;
  try {
    auto photo = std::make_shared<TBitmap32>();
    photo->Adopt(int(w), int(h), MappedPixels(size_t(pixels)));
    return photo;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

EImageLoad OutOfMemoryFor(const std::string& path, uint32_t w, uint32_t h) {
  return EImageLoad(TImageLoadError::OutOfMemory,
                    WithFreeImageMessage("Not enough memory to open the file " + QuotedPath(path)), w, h);
}

// The open file, its size and its first bytes, which hold most headers the checks below read.
struct TFileStart {
  TFd Owned;    // the file when it was opened here
  int Fd = -1;  // the file, opened here or by the caller
  uint64_t Size = 0;
  std::string Head;
};

constexpr size_t kHeadBytes = 4096;

// The file at fd, which owned holds when it was opened here.
TFileStart ReadFileStart(int fd, TFd owned, const std::string& path) {
  const auto unreadable = [&](const std::string& reason, int error = 0) {
    return EImageLoad(TImageLoadError::Unreadable,
                      "The file " + QuotedPath(path) + " cannot be read: " + reason + ".", 0, 0, error);
  };
  const auto refusedBySystem = [&](int error) { return unreadable(std::strerror(error), error); };
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) throw refusedBySystem(fd < 0 ? EBADF : errno);
  if (!S_ISREG(st.st_mode)) throw unreadable("it is not a regular file");
  TFileStart start;
  start.Owned = std::move(owned);
  start.Fd = fd;
  start.Size = uint64_t(st.st_size);
  start.Head.resize(size_t(std::min<uint64_t>(kHeadBytes, start.Size)));
  if (!ReadAllAt(start.Fd, start.Head.data(), start.Head.size(), 0))
    throw errno != 0 ? refusedBySystem(errno) : unreadable("it ended while being read");
  return start;
}

TFileStart ReadFileStart(const std::string& path) {
  TFd fd = OpenPictureFile(path);
  const int raw = fd.Get();
  return ReadFileStart(raw, std::move(fd), path);
}

// Up to count bytes of the file from offset: fewer where the file ends, none when it cannot be read.
std::string BytesAt(const TFileStart& start, uint64_t offset, size_t count) {
  if (offset >= start.Size) return {};
  std::string bytes(size_t(std::min<uint64_t>(count, start.Size - offset)), '\0');
  if (!ReadAllAt(start.Fd, bytes.data(), bytes.size(), off_t(offset))) return {};
  return bytes;
}

// The file as the header checks of ReaderGuards.h read it.
TFileBytes FileBytesOf(const TFileStart& start) {
  return TFileBytes{start.Size, start.Head,
                    [&start](uint64_t offset, size_t count) { return BytesAt(start, offset, count); }};
}

// The loader's refusal for a header fault, naming the file at path.
EImageLoad HeaderFaultError(const THeaderFault& fault, const std::string& path) {
  const auto side = [](uint64_t v) { return v <= UINT32_MAX ? uint32_t(v) : 0; };
  switch (fault.Kind) {
    case THeaderFault::EndsInHeader:
      return EImageLoad(
          TImageLoadError::Truncated,
          "The file " + QuotedPath(path) + " ends within its header; it may be damaged or cut off.");
    case THeaderFault::TooShortForPixels:
      return EImageLoad(TImageLoadError::Truncated,
                        "The file " + QuotedPath(path) + " is too short for the " +
                            std::to_string(fault.Width) + " x " + std::to_string(fault.Height) +
                            " pixels it declares; it may be damaged or cut off.",
                        side(fault.Width), side(fault.Height));
    case THeaderFault::ReaderHazard:
      break;
  }
  return EImageLoad(TImageLoadError::DecodeFailed,
                    "The file " + QuotedPath(path) + " could not be decoded: " + fault.Reason + ".",
                    side(fault.Width), side(fault.Height));
}

// The formats the open dialog offers, with the ASCII and the raw codes of PBM, PGM and PPM.
bool IsOfferedImageFormat(int fif) {
  switch (fif) {
    case FIF_BMP:
    case FIF_ICO:
    case FIF_JPEG:
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PCX:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PNG:
    case FIF_PPM:
    case FIF_PPMRAW:
    case FIF_TARGA:
    case FIF_TIFF:
    case FIF_WEBP:
    case kHeifImageFormat:
      return true;
    default:
      return false;
  }
}

std::optional<uint64_t> MemoryCeilingForTests;

// Bytes in whole megabytes (2^20), rounded up or down.
uint64_t MegabytesUp(uint64_t bytes) { return bytes / (1 << 20) + (bytes % (1 << 20) != 0); }
uint64_t MegabytesDown(uint64_t bytes) { return bytes / (1 << 20); }

}  // namespace

namespace {
bool GKeepFullSizePhoto = false;
}  // namespace

bool KeepFullSizePhoto() { return GKeepFullSizePhoto; }
void SetKeepFullSizePhoto(bool keep) { GKeepFullSizePhoto = keep; }

uint64_t ImageMemoryCeiling() {
  if (MemoryCeilingForTests) return *MemoryCeilingForTests;
  return AvailableMemoryBytes().value_or(UINT64_MAX);
}

void SetImageMemoryCeiling(std::optional<uint64_t> bytes) { MemoryCeilingForTests = bytes; }

EImageLoad::EImageLoad(TImageLoadError kind, const std::string& message, uint32_t widthOrig,
                       uint32_t heightOrig, int error)
    : std::runtime_error(message),
      FKind(kind),
      FWidthOrig(widthOrig),
      FHeightOrig(heightOrig),
      FError(error) {}

TImageFileFacts ReadImageFileFacts(const std::string& path) {
  TImageFileFacts facts;
  facts.Name = ExtractFileName(path);
  facts.ModifiedTime = FileModificationTime(path);
  if (auto size = FileSize(path)) facts.SizeKB = uint64_t(RoundHalfEven((long double)*size / 1024.0L));
  return facts;
}

namespace {

int FormatByExtension(const std::string& path) {
  std::string ext = ExtractFileExt(path);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
  if (ext == ".TGA" || ext == ".TARGA") return FIF_TARGA;
  if (ext == ".MNG") return FIF_MNG;
  if (ext == ".PCD") return FIF_PCD;
  if (ext == ".WBMP") return FIF_WBMP;
  if (ext == ".CUT") return FIF_CUT;
  return FIF_UNKNOWN;
}

// DetectImageFormat on the open file, by its signature; path gives the extension only.
int DetectFormatOf(const TFileStart& start, const std::string& path) {
  // A file of fewer than 4 bytes holds no signature that FreeImage's decoders would take.
  const int byContent =
      start.Size >= 4
          ? PictureKindOf(start.Head,
                          BytesAt(start, start.Size - std::min<uint64_t>(start.Size, kPictureTailBytes),
                                  kPictureTailBytes))
          : FIF_UNKNOWN;
  return byContent != FIF_UNKNOWN ? byContent : FormatByExtension(path);
}

}  // namespace

int DetectImageFormat(const std::string& path) {
  try {
    return DetectFormatOf(ReadFileStart(path), path);
  } catch (const EImageLoad&) {
    return FormatByExtension(path);
  }
}

bool IsBitmapFile(const std::string& path) { return DetectImageFormat(path) == FIF_BMP; }

double WorkingScale(uint32_t w, uint32_t h) { return w < h ? double(768.0L / h) : double(1024.0L / w); }

void WorkingSize(uint32_t w, uint32_t h, double scale, int& outW, int& outH) {
  // At least one pixel per side, so that a sliver of a picture still has something to show.
  outW = int(std::max<int64_t>(1, RoundHalfEven((long double)w * scale)));
  outH = int(std::max<int64_t>(1, RoundHalfEven((long double)h * scale)));
}

namespace {

// A JPEG's whole bytes, read for the checks of ReadJpegFacts into bytes: refused beyond
// kMaxJpegScans, or beyond kMaxJpegScanPixels of declared pixels times scans; EXIF blocks that are
// not sound are cut out, and the bytes without them returned for decoding from memory. Nothing
// when the file can be decoded as it is.
std::optional<std::string> CheckJpeg(const std::string& path, const TFileStart& start, std::string& bytes) {
  try {
    bytes = BytesAt(start, 0, size_t(start.Size));
  } catch (const std::bad_alloc&) {
    throw EImageLoad(TImageLoadError::OutOfMemory,
                     "Not enough memory to open the file " + QuotedPath(path) + ".");
  }
  if (bytes.size() != start.Size)
    throw EImageLoad(TImageLoadError::Unreadable,
                     "The file " + QuotedPath(path) + " cannot be read: it ended while being read.");
  const TJpegFacts facts = ReadJpegFacts(bytes);
  if (const std::optional<THeaderFault> fault = JpegFault(facts)) throw HeaderFaultError(*fault, path);
  if (facts.DamagedExif.empty()) return std::nullopt;
  return WithoutSegments(bytes, facts.DamagedExif);
}

struct TFreeImageMemoryClose {
  void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};

// FreeImage's decoding of the file through reader from its start, or of bytes in memory when
// there are any. The pixels of a WebP file come from libwebp in this thread (DecodeWebpPicture).
FIBITMAP* LoadFrom(int fif, TFreeImageFdReader& reader, const std::optional<std::string>& bytes, int flags) {
  if (fif == FIF_WEBP && !(flags & FIF_LOAD_NOPIXELS)) return DecodeWebpPicture(reader.Fd(), reader.Size());
  if (!bytes) {
    reader.Rewind();
    return FreeImage_LoadFromHandle(FREE_IMAGE_FORMAT(fif), reader.IO(), reader.Handle(), flags);
  }
  std::unique_ptr<FIMEMORY, TFreeImageMemoryClose> memory(
      FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes->data())), DWORD(bytes->size())));
  return memory ? FreeImage_LoadFromMemory(FREE_IMAGE_FORMAT(fif), memory.get(), flags) : nullptr;
}

// The EXIF orientation by which FreeImage's JPEG loader turns the picture whose header (loaded
// without pixels) is given, read as its loader reads it with JPEG_EXIFROTATE: 1 when the loader
// leaves the picture as it is, 0 when the tag's value is too short to tell.
int FreeImageJpegTurn(FIBITMAP* header) {
  if (FreeImage_GetMetadataCount(FIMD_EXIF_MAIN, header) == 0) return 1;
  FITAG* tag = nullptr;
  FreeImage_GetMetadata(FIMD_EXIF_MAIN, header, "Orientation", &tag);
  constexpr WORD kOrientationTag = 0x0112;
  if (!tag || FreeImage_GetTagID(tag) != kOrientationTag) return 1;
  const void* value = FreeImage_GetTagValue(tag);
  if (!value || FreeImage_GetTagLength(tag) < 2) return 0;
  WORD orientation;
  std::memcpy(&orientation, value, 2);
  return orientation >= 2 && orientation <= 8 ? orientation : 1;
}

constexpr unsigned kBandRows = 64;

// The rows of a started reader, decoded in bands of kBandRows into one reused buffer and handed to
// take(firstRow, count, rows of three bytes per pixel), top first; then libjpeg's end of decoding.
// False when libjpeg failed (after some bands perhaps).
template <class TTake>
bool StreamJpegRows(TJpegRowReader& reader, TTake&& take) {
  const unsigned w = reader.Width(), h = reader.Height();
  std::vector<uint8_t> band(size_t(w) * 3 * std::min(kBandRows, h));
  for (unsigned y = 0; y < h;) {
    const unsigned count = reader.ReadRows(band.data(), std::min(kBandRows, h - y));
    if (count == 0) return false;
    take(y, count, band.data());
    y += count;
  }
  return reader.Finish();
}

// What opening a JPEG needs once its checks have passed.
struct TJpegSource {
  const std::string& Path;
  const std::string& Bytes;  // the bytes to decode: the file's, or without its damaged EXIF blocks
  uint32_t DeclaredW, DeclaredH;
};

EImageLoad JpegDecodeFailed(const TJpegSource& jpeg) {
  return EImageLoad(TImageLoadError::DecodeFailed,
                    WithFreeImageMessage("The file " + QuotedPath(jpeg.Path) + " could not be decoded"),
                    jpeg.DeclaredW, jpeg.DeclaredH);
}

// A JPEG of three components that FreeImage would not turn, reduced to its working size while
// its rows are decoded: the same pixels (and Photo) as FreeImage's full-size decoding reduced
// with its box filter, without the full-size picture in memory (unless kept as Photo). Nothing
// when libjpeg cannot start on it or the picture keeps its size: then it is opened the plain way.
std::optional<TLoadedImage> OpenReducedJpeg(const TJpegSource& jpeg) {
  const double scale = WorkingScale(jpeg.DeclaredW, jpeg.DeclaredH);
  if (scale > 1.0) return std::nullopt;
  int w, h;
  WorkingSize(jpeg.DeclaredW, jpeg.DeclaredH, scale, w, h);
  if (uint32_t(w) == jpeg.DeclaredW && uint32_t(h) == jpeg.DeclaredH) return std::nullopt;
  TJpegRowReader reader(reinterpret_cast<const uint8_t*>(jpeg.Bytes.data()), jpeg.Bytes.size());
  if (!reader.Start() || reader.Width() != jpeg.DeclaredW || reader.Height() != jpeg.DeclaredH)
    return std::nullopt;

  TLoadedImage image;
  image.WidthOrig = jpeg.DeclaredW;
  image.HeightOrig = jpeg.DeclaredH;
  image.SpotScale = scale;
  try {
    image.Bitmap.SetSize(w, h);
    // The full-size picture as the working one is reduced from it.
    const std::shared_ptr<TBitmap32> photo = FullSizePhotoFor(jpeg.DeclaredW, jpeg.DeclaredH);
    TBoxReducer reducer(int(jpeg.DeclaredW), int(jpeg.DeclaredH), image.Bitmap);
    const size_t rowBytes = size_t(jpeg.DeclaredW) * 3;
    const bool decoded = StreamJpegRows(reader, [&](unsigned first, unsigned count, const uint8_t* rows) {
      for (unsigned i = 0; i < count; ++i) {
        reducer.AddRow(rows + i * rowBytes);
        if (photo) WidenBgrRow(rows + i * rowBytes, int(jpeg.DeclaredW), photo->ScanLine(int(first + i)));
      }
    });
    if (!decoded) throw JpegDecodeFailed(jpeg);
    image.Photo = photo;
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryFor(jpeg.Path, jpeg.DeclaredW, jpeg.DeclaredH);
  }
  return image;
}

// The rows of a JPEG of three components that FreeImage would not turn, handed on in bands as
// they are decoded: Start with its size and metadata before the first band. False (nothing
// handed on) when libjpeg cannot start on it: then it is read the plain way.
bool HandOnJpegRows(const TJpegSource& jpeg, const TImageMetadata& metadata,
                    const TImageRowsReceiver& receiver) {
  TJpegRowReader reader(reinterpret_cast<const uint8_t*>(jpeg.Bytes.data()), jpeg.Bytes.size());
  if (!reader.Start() || reader.Width() != jpeg.DeclaredW || reader.Height() != jpeg.DeclaredH) return false;
  const int w = int(jpeg.DeclaredW);
  std::vector<TColor32> band;
  try {
    band.resize(size_t(w) * std::min(kBandRows, jpeg.DeclaredH));
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryFor(jpeg.Path, jpeg.DeclaredW, jpeg.DeclaredH);
  }
  receiver.Start(jpeg.DeclaredW, jpeg.DeclaredH, metadata);
  const bool decoded = StreamJpegRows(reader, [&](unsigned first, unsigned count, const uint8_t* rows) {
    for (unsigned i = 0; i < count; ++i) WidenBgrRow(rows + size_t(i) * w * 3, w, &band[size_t(i) * w]);
    receiver.Rows(first, count, band.data());
  });
  if (!decoded) throw JpegDecodeFailed(jpeg);
  return true;
}

// A file on its way to a picture: what the checks and the header told about it.
struct TPictureFile {
  TPictureFile(const TFileStart& start, const std::string& path) : Start(start), Path(path) {}

  const TFileStart& Start;
  const std::string& Path;  // names the file in messages
  // An int, not FREE_IMAGE_FORMAT: HEIF pictures have a code of their own beyond FreeImage's.
  int Kind = FIF_UNKNOWN;
  std::string JpegBytes;               // a JPEG's bytes, read whole for its checks
  std::optional<std::string> Cleaned;  // those bytes without damaged EXIF blocks, decoded instead
  std::optional<THeifPicture> Heif;    // HEIF files are read by libheif: its container first
  uint32_t DeclaredW = 0, DeclaredH = 0;
  unsigned DeclaredBpp = 0;
  int JpegTurn = 0;         // FreeImageJpegTurn of a JPEG's header
  TImageMetadata Metadata;  // from the header: FreeImage's EXIF rotation drops the profile

  std::string Declared() const { return std::to_string(DeclaredW) + " x " + std::to_string(DeclaredH); }
  const std::string& JpegToDecode() const { return Cleaned ? *Cleaned : JpegBytes; }
};

// Check, before any reader sees the file: its kind must be one the open dialog offers (FreeImage's
// other parsers never see a file whose content or name claims them), and its headers pass the
// guards of ReaderGuards.h; a JPEG is read whole for its own.
void CheckFile(TPictureFile& file) {
  file.Kind = DetectFormatOf(file.Start, file.Path);
  if (!IsOfferedImageFormat(file.Kind))
    throw EImageLoad(TImageLoadError::UnknownFormat,
                     "The file " + QuotedPath(file.Path) + " is not in an image format that can be read.");
  if (const std::optional<THeaderFault> fault = HeaderFaultBeforeReading(file.Kind, FileBytesOf(file.Start)))
    throw HeaderFaultError(*fault, file.Path);
  if (file.Kind == FIF_JPEG) file.Cleaned = CheckJpeg(file.Path, file.Start, file.JpegBytes);
}

// The header alone, so that a file declaring a huge picture costs neither time nor memory: the
// declared size, bits per pixel and metadata.
void ReadHeader(TPictureFile& file, TFreeImageFdReader& reader) {
  if (file.Kind == kHeifImageFormat) {
    file.Heif.emplace(file.Start.Fd, file.Start.Size);
    if (file.Heif->EndedEarly())
      throw HeaderFaultError(THeaderFault{THeaderFault::EndsInHeader, {}, 0, 0}, file.Path);
    file.DeclaredW = file.Heif->Width();
    file.DeclaredH = file.Heif->Height();
    file.Metadata = file.Heif->Metadata();
  } else {
    TFreeImageBitmap header(LoadFrom(file.Kind, reader, file.Cleaned, FIF_LOAD_NOPIXELS));
    if (header) {
      file.DeclaredW = FreeImage_GetWidth(header.get());
      file.DeclaredH = FreeImage_GetHeight(header.get());
      file.DeclaredBpp = FreeImage_GetBPP(header.get());
      file.Metadata = ReadImageMetadata(header.get());
      if (file.Kind == FIF_JPEG) {
        file.JpegTurn = FreeImageJpegTurn(header.get());
        file.Metadata.ChromaSampling = JpegChromaSampling(file.JpegToDecode(), file.JpegTurn >= 5);
      }
    }
    // FreeImage keeps no EXIF of a WebP file; its orientation is applied when it is decoded.
    if (file.Kind == FIF_WEBP) file.Metadata.Exif = WebpExifBlock(file.Start.Fd, file.Start.Size);
  }
  if (file.DeclaredW == 0 || file.DeclaredH == 0)
    throw EImageLoad(
        TImageLoadError::DecodeFailed,
        file.Heif ? "The file " + QuotedPath(file.Path) + " could not be decoded: " + file.Heif->Fault() + "."
                  : WithFreeImageMessage("The file " + QuotedPath(file.Path) + " could not be decoded"));
}

// Check the declared size: the limits of pictures Kosmara opens (kMaxImagePixels, maxSide, the memory
// ceiling), then the guards that need it.
void CheckDeclaredSize(const TPictureFile& file, uint32_t maxSide) {
  const uint32_t w = file.DeclaredW, h = file.DeclaredH;
  const std::string in = "The picture in the file " + QuotedPath(file.Path) + " has " + file.Declared();
  if (uint64_t(w) * h > kMaxImagePixels)
    throw EImageLoad(TImageLoadError::TooLarge,
                     in + " pixels; pictures of more than " + std::to_string(kMaxImagePixels / 1'000'000) +
                         " megapixels cannot be opened.",
                     w, h);
  if (w > maxSide || h > maxSide)
    throw EImageLoad(TImageLoadError::TooLarge,
                     in + " pixels; no more than " + std::to_string(maxSide) + " x " +
                         std::to_string(maxSide) + " are shown.",
                     w, h);
  const uint64_t decodedBytes = uint64_t(w) * h * 4;
  const uint64_t ceiling = ImageMemoryCeiling();
  if (decodedBytes > ceiling)
    throw EImageLoad(TImageLoadError::OutOfMemory,
                     "Not enough memory to open the file " + QuotedPath(file.Path) + ": its " +
                         file.Declared() + " pixels take " + std::to_string(MegabytesUp(decodedBytes)) +
                         " MB, and no more than " + std::to_string(MegabytesDown(ceiling)) +
                         " MB can be had.",
                     w, h);
  if (const std::optional<THeaderFault> fault =
          HeaderFaultOfDeclaredSize(file.Kind, FileBytesOf(file.Start), w, h, file.DeclaredBpp))
    throw HeaderFaultError(*fault, file.Path);
}

// Decode, the JPEG way: a JPEG that FreeImage would decode to 24 bits and not turn is decoded row
// by row, handed on to rows or reduced as it is decoded. True when that was done (image holds the
// reduced picture when there are no rows); false when libjpeg could not start on it.
bool DecodeJpegRows(TPictureFile& file, const TImageRowsReceiver* rows, std::optional<TLoadedImage>& image) {
  const TJpegSource jpeg{file.Path, file.JpegToDecode(), file.DeclaredW, file.DeclaredH};
  if (rows) {
    if (HandOnJpegRows(jpeg, file.Metadata, *rows)) return true;
  } else if ((image = OpenReducedJpeg(jpeg))) {
    image->Metadata = std::move(file.Metadata);
    return true;
  }
  PrepareFreeImage();  // libjpeg's messages of the attempt are not the plain decoding's
  return false;
}

// Decode, the plain way: the whole picture through libheif or FreeImage, upright. JPEG_EXIFROTATE
// turns a camera portrait upright, as TurnedUpright does a WebP picture and libheif a HEIF one;
// JPEG_ACCURATE decodes as TJpegRowReader does, with libjpeg's accurate transform.
TFreeImageBitmap DecodePixels(TPictureFile& file, TFreeImageFdReader& reader) {
  TFreeImageBitmap dib;
  if (file.Heif) {
    std::string fault;
    bool endedEarly = false;
    dib.reset(file.Heif->Decode(fault, endedEarly));
    if (!dib && endedEarly)
      throw HeaderFaultError(
          THeaderFault{THeaderFault::TooShortForPixels, {}, file.DeclaredW, file.DeclaredH}, file.Path);
    if (!dib)
      throw EImageLoad(TImageLoadError::DecodeFailed,
                       "The file " + QuotedPath(file.Path) + " could not be decoded: " + fault + ".",
                       file.DeclaredW, file.DeclaredH);
  } else {
    const int flags = file.Kind == FIF_JPEG ? JPEG_EXIFROTATE | JPEG_ACCURATE : 0;
    dib.reset(LoadFrom(file.Kind, reader, file.Cleaned, flags));
    if (file.Kind == FIF_WEBP) dib.reset(TurnedUpright(dib.release(), ExifOrientation(file.Metadata.Exif)));
  }
  if (!dib || FreeImage_GetWidth(dib.get()) == 0 || FreeImage_GetHeight(dib.get()) == 0)
    throw EImageLoad(TImageLoadError::DecodeFailed,
                     WithFreeImageMessage("The file " + QuotedPath(file.Path) + " could not be decoded"),
                     file.DeclaredW, file.DeclaredH);
  return dib;
}

// Convert: 16-bit samples rounded to 8 bits (grey to 8-bit grey, colour to 24 and 32 bits), then
// to 32 bits unless the rows can be copied as they are.
TFreeImageBitmap Converted(TFreeImageBitmap dib, const std::string& path) {
  const uint32_t w = FreeImage_GetWidth(dib.get()), h = FreeImage_GetHeight(dib.get());
  switch (FreeImage_GetImageType(dib.get())) {
    case FIT_BITMAP:
      break;
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16:
      dib.reset(RoundedTo8Bits(dib.get()));
      break;
    default:
      throw EImageLoad(TImageLoadError::DecodeFailed,
                       "The file " + QuotedPath(path) + " holds a pixel format that cannot be shown.", w, h);
  }
  if (!dib) throw OutOfMemoryFor(path, w, h);
  if (!IsDirectlyCopyable(dib.get())) {
    dib.reset(FreeImage_ConvertTo32Bits(dib.get()));
    if (!dib) throw OutOfMemoryFor(path, w, h);
  }
  return dib;
}

// Reduce: the picture at its working size (FreeImage's box filter) with its full-size pixels as
// Photo when they fit, or at its stored size when not reduce (handed on to rows as well) or when
// it is small enough already.
TLoadedImage Reduced(TFreeImageBitmap dib, TImageMetadata metadata, const std::string& path, bool reduce,
                     const TImageRowsReceiver* rows) {
  TLoadedImage image;
  image.Metadata = std::move(metadata);
  image.WidthOrig = FreeImage_GetWidth(dib.get());
  image.HeightOrig = FreeImage_GetHeight(dib.get());
  image.SpotScale = WorkingScale(image.WidthOrig, image.HeightOrig);
  const auto copy = [&](FIBITMAP* from, TBitmap32& to) {
    try {
      CopyRows(from, to);
    } catch (const std::bad_alloc&) {
      throw OutOfMemoryFor(path, image.WidthOrig, image.HeightOrig);
    }
  };
  if (!reduce || image.SpotScale > 1.0) {
    copy(dib.get(), image.Bitmap);
    if (rows) {
      const uint32_t w = uint32_t(image.Bitmap.Width()), h = uint32_t(image.Bitmap.Height());
      rows->Start(w, h, image.Metadata);
      for (uint32_t y = 0; y < h; y += kBandRows)
        rows->Rows(y, std::min(kBandRows, h - y), image.Bitmap.ScanLine(int(y)));
    }
    return image;
  }
  int w, h;
  WorkingSize(image.WidthOrig, image.HeightOrig, image.SpotScale, w, h);
  {
    TFreeImageBitmap working(FreeImage_Rescale(dib.get(), w, h, FILTER_BOX));
    if (!working) throw OutOfMemoryFor(path, image.WidthOrig, image.HeightOrig);
    copy(working.get(), image.Bitmap);
  }
  // The full-size picture, as the working one was reduced from it. A picture of exactly the
  // working size was not reduced.
  if (uint32_t(w) != image.WidthOrig || uint32_t(h) != image.HeightOrig) {
    if (const std::shared_ptr<TBitmap32> photo = FullSizePhotoFor(image.WidthOrig, image.HeightOrig)) {
      CopyRows(dib.get(), *photo);  // into pixels it has already
      image.Photo = photo;
    }
  }
  return image;
}

// path names the file in messages; start holds it open, and nothing else is opened. A picture
// whose declared width or height is above maxSide is refused as TooLarge.
// A reduced picture keeps its full-size pixels as Photo (in MappedPixels) when they fit beside
// what opening needs.
// With rows, the picture at its stored size is handed on to it instead (JPEGs as they are
// decoded, nothing returned; other pictures once decoded whole, and returned as well).
std::optional<TLoadedImage> DecodeImageFile(const TFileStart& start, const std::string& path, bool reduce,
                                            const TBeforePixels& beforePixels = {},
                                            uint32_t maxSide = UINT32_MAX,
                                            const TImageRowsReceiver* rows = nullptr) {
  TPictureFile file{start, path};
  CheckFile(file);
  TFreeImageFdReader reader(start.Fd, start.Size);
  ReadHeader(file, reader);
  CheckDeclaredSize(file, maxSide);
  if (beforePixels) beforePixels(file.DeclaredW, file.DeclaredH);
  PrepareFreeImage();
  if (file.JpegTurn == 1 && (rows || reduce)) {
    std::optional<TLoadedImage> image;
    if (DecodeJpegRows(file, rows, image)) return image;
  }
  std::string().swap(file.JpegBytes);
  TFreeImageBitmap dib = Converted(DecodePixels(file, reader), path);
  return Reduced(std::move(dib), std::move(file.Metadata), path, reduce, rows);
}

}  // namespace

TFd OpenPictureFile(const std::string& path) {
  const auto refusedBySystem = [&](int error) {
    return EImageLoad(TImageLoadError::Unreadable,
                      "The file " + QuotedPath(path) + " cannot be read: " + std::strerror(error) + ".", 0, 0,
                      error);
  };
  // Opened without waiting for a pipe's writer, then checked on the descriptor itself, so that
  // swapping the path for a pipe after a check cannot block the program.
  TFd fd = OpenForReading(path, {.WaitForWriter = false});
  if (!fd.Valid()) throw refusedBySystem(errno);
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) throw refusedBySystem(errno);
  if (!S_ISREG(st.st_mode))
    throw EImageLoad(TImageLoadError::Unreadable,
                     "The file " + QuotedPath(path) + " cannot be read: it is not a regular file.");
  return fd;
}

TLoadedImage LoadImageFile(const std::string& path) {
  return *DecodeImageFile(ReadFileStart(path), path, true);
}

TLoadedImage LoadImageFileAsStored(const std::string& path, uint32_t maxSide) {
  return *DecodeImageFile(ReadFileStart(path), path, false, {}, maxSide);
}

TLoadedImage LoadImageFromFd(int fd, const std::string& name, bool reduce, uint32_t maxSide,
                             const TBeforePixels& beforePixels) {
  return *DecodeImageFile(ReadFileStart(fd, TFd(), name), name, reduce, beforePixels, maxSide);
}

void ReadImageRowsFromFd(int fd, const std::string& name, const TImageRowsReceiver& receiver,
                         const TBeforePixels& beforePixels) {
  DecodeImageFile(ReadFileStart(fd, TFd(), name), name, false, beforePixels, UINT32_MAX, &receiver);
}
