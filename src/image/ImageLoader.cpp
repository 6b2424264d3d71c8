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

uint32_t Byte(const std::string& b, size_t at) { return static_cast<unsigned char>(b[at]); }
uint32_t Le16(const std::string& b, size_t at) { return Byte(b, at) | Byte(b, at + 1) << 8; }
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
// An unsigned number of bytes bytes at at, in little- or big-endian order.
uint64_t Number(const std::string& b, size_t at, int bytes, bool bigEndian) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t(Byte(b, at + (bigEndian ? bytes - 1 - i : i))) << (8 * i);
  return value;
}

// Where a Targa file's pixel data starts: after the 18-byte header, the ID and the colour map.
uint64_t TargaPixelsAt(const std::string& head) {
  const uint64_t colourMap = Byte(head, 1) == 1 ? uint64_t(Le16(head, 5)) * ((Byte(head, 7) + 7) / 8) : 0;
  return 18 + Byte(head, 0) + colourMap;
}

// FreeImage reads these headers without checking that the file held them: a Targa's header, ID
// and colour map; an icon's directory entry and the bitmap header of its first image (40 bytes,
// fewer than any PNG inside takes). A WebP file cut short of the bytes its RIFF header counts is
// refused here too, as FreeImage's decoder only says that it failed.
bool EndsWithinHeader(int fif, const TFileStart& start) {
  switch (fif) {
    case FIF_TARGA:
      return start.Size < 18 || start.Size < TargaPixelsAt(start.Head);
    case FIF_ICO:
      return start.Size < 22 || uint64_t(Le32(start.Head, 18)) + 40 > start.Size;
    case FIF_WEBP:
      return start.Size < 12 || uint64_t(Le32(start.Head, 4)) + 8 > start.Size;
    default:
      return false;
  }
}

// The first directory of a TIFF (classic or BigTIFF) holds the samples-per-pixel tag; nothing when
// the directory cannot be found or read, which libtiff refuses on its own.
std::optional<bool> TiffStatesSamplesPerPixel(const TFileStart& start) {
  const std::string& head = start.Head;
  if (head.size() < 16 || (head.compare(0, 2, "II") != 0 && head.compare(0, 2, "MM") != 0))
    return std::nullopt;
  const bool big = head[0] == 'M';
  const uint64_t version = Number(head, 2, 2, big);
  if (version != 42 && version != 43) return std::nullopt;
  const bool bigTiff = version == 43;
  const int countBytes = bigTiff ? 8 : 2, entryBytes = bigTiff ? 20 : 12;
  const uint64_t directoryAt = bigTiff ? Number(head, 8, 8, big) : Number(head, 4, 4, big);
  const std::string countField = BytesAt(start, directoryAt, size_t(countBytes));
  if (countField.size() != size_t(countBytes)) return std::nullopt;
  const uint64_t count = Number(countField, 0, countBytes, big);
  if (count > 0xFFFF) return std::nullopt;
  const std::string entries = BytesAt(start, directoryAt + countBytes, size_t(count) * entryBytes);
  if (entries.size() != size_t(count) * entryBytes) return std::nullopt;
  constexpr uint64_t kSamplesPerPixelTag = 277;
  for (uint64_t i = 0; i < count; ++i)
    if (Number(entries, size_t(i) * entryBytes, 2, big) == kSamplesPerPixelTag) return true;
  return false;
}

// What FreeImage's decoder of fif (3.18) reads or writes past its own buffers in this file, told
// from the headers alone: the reason for the message, or nothing.
std::optional<std::string> DecoderHazard(int fif, const TFileStart& start) {
  const std::string& head = start.Head;
  switch (fif) {
    case FIF_ICO: {
      // The first image's bitmap header: the decoder reads rows for any bit count and height.
      if (head.size() < 22) return std::nullopt;
      const std::string info = BytesAt(start, Le32(head, 18), 16);
      if (info.size() < 16 || info.compare(0, 8, "\x89PNG\r\n\x1A\n", 8) == 0) return std::nullopt;
      const uint32_t bits = Le16(info, 14);
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return "its first icon declares " + std::to_string(bits) + " bits per pixel";
      // Rows are written by the bitmap's size into a picture of the directory's.
      return IconSizeHazard(uint8_t(Byte(head, 6)), uint8_t(Byte(head, 7)), int32_t(Le32(info, 4)),
                            int32_t(Le32(info, 8)));
    }
    case FIF_TIFF:
      if (TiffStatesSamplesPerPixel(start) == false)
        return std::string("it does not state its samples per pixel");
      return std::nullopt;
    case FIF_PCX: {
      // With several planes the decoder takes whole rows of the width from rows of the stated bytes.
      if (head.size() < 68) return std::nullopt;
      const uint32_t bits = Byte(head, 3), planes = Byte(head, 65), lineBytes = Le16(head, 66);
      const int64_t width = int64_t(Le16(head, 8)) - int64_t(Le16(head, 4)) + 1;
      if (planes > 1 && width > 0 && uint64_t(lineBytes) * 8 < uint64_t(width) * bits)
        return "its rows of " + std::to_string(lineBytes) + " bytes per plane are too short for its " +
               std::to_string(width) + " pixels";
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// FreeImage's run-length Targa decoder reads through a buffer of (file size - pixel data start) /
// height bytes and runs past it for a pixel larger than that: false for such a file. The header
// must be whole (see TargaPixelsAt).
bool TargaRunLengthFits(const TFileStart& start) {
  const std::string& head = start.Head;
  const uint32_t type = Byte(head, 2), height = Le16(head, 14);
  const uint64_t pixelBytes = std::max<uint64_t>(1, (Byte(head, 16) + 7) / 8);
  return type < 9 || type > 11 || height == 0 || (start.Size - TargaPixelsAt(head)) / height >= pixelBytes;
}

// The fewest bytes a file of format fif can have when its header declares w x h pixels of bpp
// bits (bpp as FreeImage reads it from the header): the bytes before the pixel data that the
// header declares, plus the pixels at their most compact (rows without padding, run-length data
// in the longest runs the format allows). Nothing where no such bound holds: compressed data
// (JPEG, PNG, TIFF, PNG inside an icon) and run-length BMP, whose skip and end codes may leave any
// part of the picture unwritten.
std::optional<uint64_t> MinimumFileBytes(int fif, const std::string& head, uint64_t w, uint64_t h,
                                         unsigned bpp) {
  const auto packed = [&](uint64_t bits) { return (w * bits + 7) / 8 * h; };
  switch (fif) {
    case FIF_BMP: {
      if (head.size() < 34) return std::nullopt;
      const uint32_t pixelsAt = Le32(head, 10), infoSize = Le32(head, 14);
      // An OS/2 header of 12 bytes has no compression field; 0 is plain, 3 and 6 are bit fields.
      const uint32_t compression = infoSize >= 20 ? Le32(head, 30) : 0;
      if (compression != 0 && compression != 3 && compression != 6) return std::nullopt;
      return pixelsAt + packed(infoSize == 12 ? Le16(head, 24) : Le16(head, 28));
    }
    case FIF_TARGA: {
      if (head.size() < 18) return std::nullopt;
      const uint64_t pixelBytes = (Byte(head, 16) + 7) / 8;
      const uint64_t pixelsAt = TargaPixelsAt(head);
      const uint32_t type = Byte(head, 2);
      if (type >= 1 && type <= 3) return pixelsAt + w * h * pixelBytes;
      // A run-length packet is a count byte and one pixel that it repeats up to 128 times.
      if (type >= 9 && type <= 11) return pixelsAt + (w * h + 127) / 128 * (1 + pixelBytes);
      return std::nullopt;
    }
    case FIF_PCX: {
      if (head.size() < 68) return std::nullopt;
      // After the 128-byte header, runs of a count byte (up to 63) and the byte it repeats.
      const uint64_t lineBytes = uint64_t(Le16(head, 66)) * Byte(head, 65);
      return 128 + (lineBytes * h + 62) / 63 * 2;
    }
    case FIF_ICO: {
      if (head.size() < 22) return std::nullopt;
      const uint64_t imageAt = Le32(head, 18);  // of the first image, the one FreeImage loads
      if (imageAt + 8 > head.size() || head.compare(imageAt, 8, "\x89PNG\r\n\x1A\n", 8) == 0)
        return std::nullopt;
      return imageAt + packed(bpp);
    }
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW:
      // FreeImage names every PNM file by its first code; the magic number tells them apart.
      if (head.size() < 2 || head[0] != 'P') return std::nullopt;
      switch (head[1]) {
        case '1':  // ASCII: at least one character per sample
        case '2':
          return w * h;
        case '3':
          return 3 * w * h;
        case '4':  // raw: 1-bit pixels, 8- or 16-bit samples
        case '5':
        case '6':
          return packed(bpp);
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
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

double WorkingScale(uint32_t w, uint32_t h) { return w < h ? double(768.0L / h) : double(1024.0L / w); }

void WorkingSize(uint32_t w, uint32_t h, double scale, int& outW, int& outH) {
  // At least one pixel per side, so that a sliver of a picture still has something to show.
  outW = int(std::max<int64_t>(1, RoundHalfEven((long double)w * scale)));
  outH = int(std::max<int64_t>(1, RoundHalfEven((long double)h * scale)));
}

namespace {

bool IsPnm(int fif) {
  return fif == FIF_PBM || fif == FIF_PBMRAW || fif == FIF_PGM || fif == FIF_PGMRAW || fif == FIF_PPM ||
         fif == FIF_PPMRAW;
}

// A PNM header is read here before the decoder reads it with int arithmetic: refused when it
// cannot be read from the first kHeadBytes, declares more pixels than the file can hold
// (Truncated) or sizes the decoder cannot count (DecodeFailed).
void CheckPnmHeader(const std::string& path, const TFileStart& start) {
  const std::optional<TPnmHeader> header = ReadPnmHeader(start.Head);
  if (!header)
    throw EImageLoad(TImageLoadError::DecodeFailed,
                     "The file " + QuotedPath(path) + " could not be decoded: its header cannot be read.");
  const auto side = [](uint64_t v) { return v <= UINT32_MAX ? uint32_t(v) : 0; };
  const std::string declared = std::to_string(header->Width) + " x " + std::to_string(header->Height);
  if (start.Size < PnmMinimumFileBytes(*header))
    throw EImageLoad(TImageLoadError::Truncated,
                     "The file " + QuotedPath(path) + " is too short for the " + declared +
                         " pixels it declares; it may be damaged or cut off.",
                     side(header->Width), side(header->Height));
  if (const std::optional<std::string> hazard = PnmHeaderHazard(*header))
    throw EImageLoad(TImageLoadError::DecodeFailed,
                     "The file " + QuotedPath(path) + " could not be decoded: " + *hazard + ".",
                     side(header->Width), side(header->Height));
}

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
  if (facts.Scans > kMaxJpegScans)
    throw EImageLoad(TImageLoadError::DecodeFailed,
                     "The file " + QuotedPath(path) + " could not be decoded: its " +
                         std::to_string(facts.Scans) + " scans are more than the " +
                         std::to_string(kMaxJpegScans) + " a picture may have.");
  if (!JpegWorkIsBounded(facts))
    throw EImageLoad(TImageLoadError::DecodeFailed,
                     "The file " + QuotedPath(path) + " could not be decoded: its " +
                         std::to_string(facts.Scans) + " scans over " + std::to_string(facts.Width) + " x " +
                         std::to_string(facts.Height) + " pixels take longer to decode than a picture may.",
                     facts.Width, facts.Height);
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
  // Only the offered formats reach a decoder: FreeImage's other parsers never see a file whose
  // content or name claims them.
  // An int, not FREE_IMAGE_FORMAT: HEIF pictures have a code of their own beyond FreeImage's.
  const int fif = DetectFormatOf(start, path);
  if (!IsOfferedImageFormat(fif))
    throw EImageLoad(TImageLoadError::UnknownFormat,
                     "The file " + QuotedPath(path) + " is not in an image format that can be read.");

  // Headers that FreeImage would misread, before it sees the file at all.
  if (EndsWithinHeader(fif, start))
    throw EImageLoad(
        TImageLoadError::Truncated,
        "The file " + QuotedPath(path) + " ends within its header; it may be damaged or cut off.");
  if (const std::optional<std::string> hazard = DecoderHazard(fif, start))
    throw EImageLoad(TImageLoadError::DecodeFailed,
                     "The file " + QuotedPath(path) + " could not be decoded: " + *hazard + ".");
  if (IsPnm(fif)) CheckPnmHeader(path, start);
  // Bytes to decode instead of the file: a JPEG with its damaged EXIF blocks cut out.
  std::string jpegBytes;
  const std::optional<std::string> cleaned =
      fif == FIF_JPEG ? CheckJpeg(path, start, jpegBytes) : std::nullopt;
  int jpegTurn = 0;  // FreeImageJpegTurn of a JPEG's header

  // The header alone first, so that a file declaring a huge picture costs neither time nor memory.
  uint32_t declaredW = 0, declaredH = 0;
  unsigned declaredBpp = 0;
  TImageMetadata metadata;  // from the header: FreeImage's EXIF rotation drops the profile
  TFreeImageFdReader reader(start.Fd, start.Size);
  // HEIF files are read by libheif: its container first, the pixels below.
  std::optional<THeifPicture> heif;
  if (fif == kHeifImageFormat) {
    heif.emplace(start.Fd, start.Size);
    if (heif->EndedEarly())
      throw EImageLoad(
          TImageLoadError::Truncated,
          "The file " + QuotedPath(path) + " ends within its header; it may be damaged or cut off.");
    declaredW = heif->Width();
    declaredH = heif->Height();
    metadata = heif->Metadata();
  } else {
    TFreeImageBitmap header(LoadFrom(fif, reader, cleaned, FIF_LOAD_NOPIXELS));
    if (header) {
      declaredW = FreeImage_GetWidth(header.get());
      declaredH = FreeImage_GetHeight(header.get());
      declaredBpp = FreeImage_GetBPP(header.get());
      metadata = ReadImageMetadata(header.get());
      if (fif == FIF_JPEG) {
        jpegTurn = FreeImageJpegTurn(header.get());
        metadata.ChromaSampling = JpegChromaSampling(cleaned ? *cleaned : jpegBytes, jpegTurn >= 5);
      }
    }
    // FreeImage keeps no EXIF of a WebP file; its orientation is applied below.
    if (fif == FIF_WEBP) metadata.Exif = WebpExifBlock(start.Fd, start.Size);
  }
  if (declaredW == 0 || declaredH == 0)
    throw EImageLoad(TImageLoadError::DecodeFailed,
                     heif ? "The file " + QuotedPath(path) + " could not be decoded: " + heif->Fault() + "."
                          : WithFreeImageMessage("The file " + QuotedPath(path) + " could not be decoded"));
  const std::string declared = std::to_string(declaredW) + " x " + std::to_string(declaredH);
  if (uint64_t(declaredW) * declaredH > kMaxImagePixels)
    throw EImageLoad(TImageLoadError::TooLarge,
                     "The picture in the file " + QuotedPath(path) + " has " + declared +
                         " pixels; pictures of more than " + std::to_string(kMaxImagePixels / 1'000'000) +
                         " megapixels cannot be opened.",
                     declaredW, declaredH);
  if (declaredW > maxSide || declaredH > maxSide)
    throw EImageLoad(TImageLoadError::TooLarge,
                     "The picture in the file " + QuotedPath(path) + " has " + declared +
                         " pixels; no more than " + std::to_string(maxSide) + " x " +
                         std::to_string(maxSide) + " are shown.",
                     declaredW, declaredH);
  const uint64_t decodedBytes = uint64_t(declaredW) * declaredH * 4;
  const uint64_t ceiling = ImageMemoryCeiling();
  if (decodedBytes > ceiling)
    throw EImageLoad(TImageLoadError::OutOfMemory,
                     "Not enough memory to open the file " + QuotedPath(path) + ": its " + declared +
                         " pixels take " + std::to_string(MegabytesUp(decodedBytes)) +
                         " MB, and no more than " + std::to_string(MegabytesDown(ceiling)) +
                         " MB can be had.",
                     declaredW, declaredH);
  const std::optional<uint64_t> minimum =
      MinimumFileBytes(fif, start.Head, declaredW, declaredH, declaredBpp);
  if (minimum && start.Size < *minimum)
    throw EImageLoad(TImageLoadError::Truncated,
                     "The file " + QuotedPath(path) + " is too short for the " + declared +
                         " pixels it declares; it may be damaged or cut off.",
                     declaredW, declaredH);
  if (fif == FIF_TARGA && !TargaRunLengthFits(start))
    throw EImageLoad(
        TImageLoadError::DecodeFailed,
        "The file " + QuotedPath(path) +
            " could not be decoded: its run-length data holds fewer bytes per row than one pixel takes.",
        declaredW, declaredH);

  if (beforePixels) beforePixels(declaredW, declaredH);
  PrepareFreeImage();
  // JPEGs that FreeImage would decode to 24 bits and not turn are decoded row by row.
  if (jpegTurn == 1 && (rows || reduce)) {
    const TJpegSource jpeg{path, cleaned ? *cleaned : jpegBytes, declaredW, declaredH};
    if (rows) {
      if (HandOnJpegRows(jpeg, metadata, *rows)) return std::nullopt;
    } else if (std::optional<TLoadedImage> image = OpenReducedJpeg(jpeg)) {
      image->Metadata = std::move(metadata);
      return image;
    }
    PrepareFreeImage();  // libjpeg's messages of the attempt are not the plain decoding's
  }
  std::string().swap(jpegBytes);
  // JPEG_EXIFROTATE turns a camera portrait upright, as TurnedUpright does a WebP picture and libheif
  // a HEIF one; the sizes below are then the upright ones. JPEG_ACCURATE decodes as TJpegRowReader
  // does, with libjpeg's accurate transform.
  TFreeImageBitmap dib;
  if (heif) {
    std::string fault;
    bool endedEarly = false;
    dib.reset(heif->Decode(fault, endedEarly));
    if (!dib && endedEarly)
      throw EImageLoad(TImageLoadError::Truncated,
                       "The file " + QuotedPath(path) + " is too short for the " + declared +
                           " pixels it declares; it may be damaged or cut off.",
                       declaredW, declaredH);
    if (!dib)
      throw EImageLoad(TImageLoadError::DecodeFailed,
                       "The file " + QuotedPath(path) + " could not be decoded: " + fault + ".", declaredW,
                       declaredH);
  } else {
    dib.reset(LoadFrom(fif, reader, cleaned, fif == FIF_JPEG ? JPEG_EXIFROTATE | JPEG_ACCURATE : 0));
    if (fif == FIF_WEBP) dib.reset(TurnedUpright(dib.release(), ExifOrientation(metadata.Exif)));
  }
  const uint32_t widthOrig = dib ? FreeImage_GetWidth(dib.get()) : 0;
  const uint32_t heightOrig = dib ? FreeImage_GetHeight(dib.get()) : 0;
  if (widthOrig == 0 || heightOrig == 0)
    throw EImageLoad(TImageLoadError::DecodeFailed,
                     WithFreeImageMessage("The file " + QuotedPath(path) + " could not be decoded"),
                     declaredW, declaredH);
  TLoadedImage image;
  image.Metadata = std::move(metadata);
  const auto outOfMemory = [&] { return OutOfMemoryFor(path, widthOrig, heightOrig); };

  // 16-bit samples are rounded to 8 bits: grey to 8-bit grey, colour to 24 and 32 bits.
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
                       "The file " + QuotedPath(path) + " holds a pixel format that cannot be shown.",
                       widthOrig, heightOrig);
  }
  if (!dib) throw outOfMemory();
  if (!IsDirectlyCopyable(dib.get())) {
    dib.reset(FreeImage_ConvertTo32Bits(dib.get()));
    if (!dib) throw outOfMemory();
  }

  image.WidthOrig = widthOrig;
  image.HeightOrig = heightOrig;
  image.SpotScale = WorkingScale(widthOrig, heightOrig);
  if (!reduce || image.SpotScale > 1.0) {
    try {
      CopyRows(dib.get(), image.Bitmap);
    } catch (const std::bad_alloc&) {
      throw outOfMemory();
    }
    if (rows) {
      const uint32_t w = uint32_t(image.Bitmap.Width()), h = uint32_t(image.Bitmap.Height());
      rows->Start(w, h, image.Metadata);
      for (uint32_t y = 0; y < h; y += kBandRows)
        rows->Rows(y, std::min(kBandRows, h - y), image.Bitmap.ScanLine(int(y)));
    }
    return image;
  }

  int w, h;
  WorkingSize(widthOrig, heightOrig, image.SpotScale, w, h);
  {
    TFreeImageBitmap working(FreeImage_Rescale(dib.get(), w, h, FILTER_BOX));
    if (!working) throw outOfMemory();
    try {
      CopyRows(working.get(), image.Bitmap);
    } catch (const std::bad_alloc&) {
      throw outOfMemory();
    }
  }
  // The full-size picture, as the working one was reduced from it. A picture of exactly the
  // working size was not reduced.
  if (uint32_t(w) != widthOrig || uint32_t(h) != heightOrig) {
    if (const std::shared_ptr<TBitmap32> photo = FullSizePhotoFor(widthOrig, heightOrig)) {
      CopyRows(dib.get(), *photo);  // into pixels it has already
      image.Photo = photo;
    }
  }
  return image;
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
