#include "image/ReaderGuards.h"

#include <FreeImage.h>

#include <algorithm>
#include <set>

namespace {

uint32_t Byte(std::string_view b, size_t at) { return static_cast<unsigned char>(b[at]); }
uint32_t Le16(std::string_view b, size_t at) { return Byte(b, at) | Byte(b, at + 1) << 8; }
uint32_t Le32(std::string_view b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
// An unsigned number of bytes bytes at at, in little- or big-endian order.
uint64_t Number(std::string_view b, size_t at, int bytes, bool bigEndian) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t(Byte(b, at + (bigEndian ? bytes - 1 - i : i))) << (8 * i);
  return value;
}

// ----- JPEG -----

constexpr uint32_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kApp1 = 0xE1;
constexpr std::string_view kExifPrefix("Exif\0\0", 6);

// Start-of-frame markers: SOF0 to SOF15 but for DHT, JPG and DAC.
bool IsFrameHeader(uint32_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsRestartOrStandalone(uint32_t marker) {
  return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == kSoi;
}

// Markers libjpeg does not know (DHP, EXP, JPGn, RESn): it reports them as an error, which the
// decoder's error handler passes over, and then looks for the next marker right after the two
// bytes, reading no length.
bool IsUnknownToLibjpeg(uint32_t marker) {
  return (marker >= 0x02 && marker <= 0xBF) || marker == 0xDE || marker == 0xDF ||
         (marker >= 0xF0 && marker <= 0xFD);
}

// Facts of jpeg; depth counts the thumbnails it sits in.
TJpegFacts JpegFacts(std::string_view jpeg, int depth);

// ----- EXIF -----

// Bytes of one value of each TIFF type (1 BYTE ... 12 DOUBLE, 13 IFD); 0 for unknown types.
uint64_t TypeBytes(uint32_t type) {
  static constexpr uint8_t kBytes[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  return type < 14 ? kBytes[type] : 0;
}

constexpr uint32_t kExifIfdTag = 0x8769, kGpsIfdTag = 0x8825, kInteropIfdTag = 0xA005;
constexpr uint32_t kThumbnailAtTag = 0x0201, kThumbnailBytesTag = 0x0202;

class TExifWalk {
 public:
  TExifWalk(std::string_view tiff, int depth) : FTiff(tiff), FDepth(depth) {}

  bool Sound() {
    if (FTiff.size() < 8) return false;
    if (FTiff.substr(0, 2) == "MM")
      FBig = true;
    else if (FTiff.substr(0, 2) != "II")
      return false;
    if (Get(2, 2) != 42) return false;
    std::vector<uint64_t> pending{Get(4, 4)};
    while (!pending.empty()) {
      const uint64_t at = pending.back();
      pending.pop_back();
      if (!Directory(at, pending)) return false;
    }
    return true;
  }

 private:
  bool Has(uint64_t at, uint64_t bytes) const { return at <= FTiff.size() && bytes <= FTiff.size() - at; }

  uint64_t Get(uint64_t at, int bytes) const {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= uint64_t(Byte(FTiff, size_t(at) + size_t(FBig ? bytes - 1 - i : i))) << (8 * i);
    return v;
  }

  // Checks the directory at `at` and adds the directories it names to pending.
  bool Directory(uint64_t at, std::vector<uint64_t>& pending) {
    if (at < 8 || !FVisited.insert(at).second || FVisited.size() > kMaxExifDirectories) return false;
    if (!Has(at, 2)) return false;
    const uint64_t count = Get(at, 2);
    if (!Has(at + 2, count * 12 + 4)) return false;
    std::optional<uint64_t> thumbnailAt, thumbnailBytes;
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t entry = at + 2 + i * 12;
      const uint32_t tag = uint32_t(Get(entry, 2)), type = uint32_t(Get(entry + 2, 2));
      const uint64_t n = Get(entry + 4, 4), value = Get(entry + 8, 4);
      const uint64_t bytes = TypeBytes(type) * n;  // below 2^40: no overflow
      if (TypeBytes(type) == 0) return false;
      if (bytes > 4 && !Has(value, bytes)) return false;
      if (tag == kExifIfdTag || tag == kGpsIfdTag || tag == kInteropIfdTag) {
        if (n != 1 || (type != 4 && type != 13)) return false;
        pending.push_back(value);
      } else if (tag == kThumbnailAtTag && n == 1 && bytes <= 4) {
        thumbnailAt = type == 3 ? Get(entry + 8, 2) : value;
      } else if (tag == kThumbnailBytesTag && n == 1 && bytes <= 4) {
        thumbnailBytes = type == 3 ? Get(entry + 8, 2) : value;
      }
    }
    if (thumbnailAt && thumbnailBytes && !Thumbnail(*thumbnailAt, *thumbnailBytes)) return false;
    const uint64_t next = Get(at + 2 + count * 12, 4);
    if (next != 0) pending.push_back(next);
    return true;
  }

  // The decoder reads a thumbnail as a JPEG of its own, with its EXIF block.
  bool Thumbnail(uint64_t at, uint64_t bytes) const {
    if (bytes == 0) return true;
    if (!Has(at, bytes)) return false;
    const std::string_view jpeg = FTiff.substr(size_t(at), size_t(bytes));
    const TJpegFacts facts = JpegFacts(jpeg, FDepth + 1);
    return facts.DamagedExif.empty() && JpegWorkIsBounded(facts);
  }

  std::string_view FTiff;
  int FDepth;
  bool FBig = false;
  std::set<uint64_t> FVisited;
};

bool ExifSound(std::string_view tiff, int depth) { return TExifWalk(tiff, depth).Sound(); }

TJpegFacts JpegFacts(std::string_view jpeg, int depth) {
  TJpegFacts facts;
  if (jpeg.size() < 2 || Byte(jpeg, 0) != 0xFF || Byte(jpeg, 1) != kSoi) return facts;
  size_t at = 2;
  while (at + 2 <= jpeg.size()) {
    // As libjpeg looks for the next marker: bytes other than 0xFF, fill bytes and 0xFF 0x00 are
    // passed over, so that a segment after them is checked as the decoder will read it.
    const uint32_t marker = Byte(jpeg, at + 1);
    if (Byte(jpeg, at) != 0xFF || marker == 0xFF || marker == 0) {
      at += Byte(jpeg, at) == 0xFF && marker == 0 ? 2 : 1;
      continue;
    }
    if (marker == kEoi) return facts;
    if (IsRestartOrStandalone(marker) || IsUnknownToLibjpeg(marker)) {
      at += 2;
      continue;
    }
    if (at + 4 > jpeg.size()) return facts;
    const size_t length = Byte(jpeg, at + 2) << 8 | Byte(jpeg, at + 3);
    if (length < 2) {
      // libjpeg takes an application segment, a comment or DNL of a length below 2 as empty and
      // looks for the next marker after the length; any other segment ends the decoding there.
      if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC)) return facts;
      at += 4;
      continue;
    }
    const size_t end = std::min(jpeg.size(), at + 2 + length);
    // libjpeg takes the first frame header and refuses any other.
    if (IsFrameHeader(marker) && facts.Width == 0 && facts.Height == 0 && at + 9 <= end) {
      facts.Height = Byte(jpeg, at + 5) << 8 | Byte(jpeg, at + 6);
      facts.Width = Byte(jpeg, at + 7) << 8 | Byte(jpeg, at + 8);
    }
    // Also after a scan: for a picture of several scans libjpeg reads to the end of the file before
    // FreeImage reads the blocks it kept.
    if (marker == kApp1) {
      const std::string_view data = jpeg.substr(at + 4, end - (at + 4));
      if (data.substr(0, kExifPrefix.size()) == kExifPrefix &&
          (depth > 1 || !ExifSound(data.substr(kExifPrefix.size()), depth)))
        facts.DamagedExif.push_back({at, end - at});
    }
    at = end;
    if (marker == kSos) {
      ++facts.Scans;
      // Entropy-coded data runs to the next marker other than a restart; 0xFF 0x00 is a data byte.
      while (at + 1 < jpeg.size()) {
        const size_t ff = jpeg.find('\xFF', at);
        if (ff == std::string_view::npos || ff + 1 >= jpeg.size()) return facts;
        const uint32_t next = Byte(jpeg, ff + 1);
        at = ff;
        if (next != 0 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF) break;
        at = ff + (next == 0xFF ? 1 : 2);
      }
    }
  }
  return facts;
}

// ----- PNM -----

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

constexpr uint64_t kNumberCap = uint64_t(1) << 40;

// The number at or after `at` (white space and comments before it); `at` ends on the character
// after its last digit.
std::optional<uint64_t> PnmNumber(std::string_view head, size_t& at) {
  while (at < head.size()) {
    if (head[at] == '#') {
      while (at < head.size() && head[at] != '\n' && head[at] != '\r') ++at;
    } else if (IsSpace(head[at])) {
      ++at;
    } else {
      break;
    }
  }
  if (at >= head.size() || head[at] < '0' || head[at] > '9') return std::nullopt;
  uint64_t value = 0;
  while (at < head.size() && head[at] >= '0' && head[at] <= '9') {
    value = std::min(kNumberCap, value * 10 + uint64_t(head[at] - '0'));
    ++at;
  }
  if (at >= head.size()) return std::nullopt;  // the number may go on beyond what was read
  return value;
}

// ----- headers -----

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1A\n", 8);

THeaderFault Hazard(std::string reason, uint64_t w = 0, uint64_t h = 0) {
  return THeaderFault{THeaderFault::ReaderHazard, std::move(reason), w, h};
}

// Where a Targa file's pixel data starts: after the 18-byte header, the ID and the colour map.
uint64_t TargaPixelsAt(std::string_view head) {
  const uint64_t colourMap = Byte(head, 1) == 1 ? uint64_t(Le16(head, 5)) * ((Byte(head, 7) + 7) / 8) : 0;
  return 18 + Byte(head, 0) + colourMap;
}

bool EndsWithinHeader(int kind, const TFileBytes& file) {
  switch (kind) {
    case FIF_TARGA:
      return file.Size < 18 || file.Size < TargaPixelsAt(file.Head);
    case FIF_ICO:
      return file.Size < 22 || uint64_t(Le32(file.Head, 18)) + 40 > file.Size;
    case FIF_WEBP:
      return file.Size < 12 || uint64_t(Le32(file.Head, 4)) + 8 > file.Size;
    default:
      return false;
  }
}

// The first directory of a TIFF (classic or BigTIFF) holds the samples-per-pixel tag; nothing when
// the directory cannot be found or read, which libtiff refuses on its own.
std::optional<bool> TiffStatesSamplesPerPixel(const TFileBytes& file) {
  const std::string_view head = file.Head;
  if (head.size() < 16 || (head.substr(0, 2) != "II" && head.substr(0, 2) != "MM")) return std::nullopt;
  const bool big = head[0] == 'M';
  const uint64_t version = Number(head, 2, 2, big);
  if (version != 42 && version != 43) return std::nullopt;
  const bool bigTiff = version == 43;
  const int countBytes = bigTiff ? 8 : 2, entryBytes = bigTiff ? 20 : 12;
  const uint64_t directoryAt = bigTiff ? Number(head, 8, 8, big) : Number(head, 4, 4, big);
  const std::string countField = file.At(directoryAt, size_t(countBytes));
  if (countField.size() != size_t(countBytes)) return std::nullopt;
  const uint64_t count = Number(countField, 0, countBytes, big);
  if (count > 0xFFFF) return std::nullopt;
  const std::string entries = file.At(directoryAt + countBytes, size_t(count) * entryBytes);
  if (entries.size() != size_t(count) * entryBytes) return std::nullopt;
  constexpr uint64_t kSamplesPerPixelTag = 277;
  for (uint64_t i = 0; i < count; ++i)
    if (Number(entries, size_t(i) * entryBytes, 2, big) == kSamplesPerPixelTag) return true;
  return false;
}

// What FreeImage's reader of kind reads or writes past its own buffers in this file, told from
// the headers alone: the reason, or nothing.
std::optional<std::string> ReaderHazardOf(int kind, const TFileBytes& file) {
  const std::string_view head = file.Head;
  switch (kind) {
    case FIF_ICO: {
      // The first image's bitmap header: the decoder reads rows for any bit count and height.
      if (head.size() < 22) return std::nullopt;
      const std::string info = file.At(Le32(head, 18), 16);
      if (info.size() < 16 || info.compare(0, 8, kPngSignature) == 0) return std::nullopt;
      const uint32_t bits = Le16(info, 14);
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return "its first icon declares " + std::to_string(bits) + " bits per pixel";
      // Rows are written by the bitmap's size into a picture of the directory's.
      return IconSizeHazard(uint8_t(Byte(head, 6)), uint8_t(Byte(head, 7)), int32_t(Le32(info, 4)),
                            int32_t(Le32(info, 8)));
    }
    case FIF_TIFF:
      if (TiffStatesSamplesPerPixel(file) == false)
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

bool IsPnm(int kind) {
  return kind == FIF_PBM || kind == FIF_PBMRAW || kind == FIF_PGM || kind == FIF_PGMRAW || kind == FIF_PPM ||
         kind == FIF_PPMRAW;
}

// A PNM header, read here before the decoder reads it with int arithmetic.
std::optional<THeaderFault> PnmFault(const TFileBytes& file) {
  const std::optional<TPnmHeader> header = ReadPnmHeader(file.Head);
  if (!header) return Hazard("its header cannot be read");
  if (file.Size < PnmMinimumFileBytes(*header))
    return THeaderFault{THeaderFault::TooShortForPixels, {}, header->Width, header->Height};
  if (std::optional<std::string> hazard = PnmHeaderHazard(*header))
    return Hazard(std::move(*hazard), header->Width, header->Height);
  return std::nullopt;
}

// The fewest bytes a file of kind takes when its header declares w x h pixels of bpp bits; nothing
// where no such bound holds (see HeaderFaultOfDeclaredSize).
std::optional<uint64_t> MinimumFileBytes(int kind, std::string_view head, uint64_t w, uint64_t h,
                                         unsigned bpp) {
  const auto packed = [&](uint64_t bits) { return (w * bits + 7) / 8 * h; };
  switch (kind) {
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
      if (imageAt + 8 > head.size() || head.compare(imageAt, 8, kPngSignature) == 0) return std::nullopt;
      return imageAt + packed(bpp);
    }
    default:
      // FreeImage names every PNM file by its first code; the magic number tells them apart.
      if (!IsPnm(kind) || head.size() < 2 || head[0] != 'P') return std::nullopt;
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
  }
}

// FreeImage's run-length Targa decoder reads through a buffer of (file size - pixel data start) /
// height bytes and runs past it for a pixel larger than that: false for such a file. The header
// must be whole (see EndsWithinHeader).
bool TargaRunLengthFits(const TFileBytes& file) {
  const std::string_view head = file.Head;
  const uint32_t type = Byte(head, 2), height = Le16(head, 14);
  const uint64_t pixelBytes = std::max<uint64_t>(1, (Byte(head, 16) + 7) / 8);
  return type < 9 || type > 11 || height == 0 || (file.Size - TargaPixelsAt(head)) / height >= pixelBytes;
}

}  // namespace

TJpegFacts ReadJpegFacts(std::string_view jpeg) { return JpegFacts(jpeg, 0); }

bool JpegWorkIsBounded(const TJpegFacts& facts) {
  // Below 2^32 pixels times at most kMaxJpegScans scans: no overflow.
  return facts.Scans <= kMaxJpegScans &&
         uint64_t(facts.Width) * facts.Height * facts.Scans <= kMaxJpegScanPixels;
}

std::string WithoutSegments(std::string_view jpeg, const std::vector<TByteRange>& segments) {
  std::string out;
  out.reserve(jpeg.size());
  size_t from = 0;
  for (const TByteRange& s : segments) {
    out.append(jpeg.substr(from, s.At - from));
    from = s.At + s.Bytes;
  }
  out.append(jpeg.substr(from));
  return out;
}

bool ExifBlockIsSound(std::string_view tiff) { return ExifSound(tiff, 0); }

std::optional<std::string> IconSizeHazard(uint8_t entryWidth, uint8_t entryHeight, int32_t bitmapWidth,
                                          int32_t bitmapHeight) {
  const int32_t width = entryWidth == 0 ? 256 : entryWidth, height = entryHeight == 0 ? 256 : entryHeight;
  if (bitmapWidth <= 0 || bitmapWidth > width)
    return "its first icon's bitmap is " + std::to_string(bitmapWidth) +
           " pixels wide where its directory says " + std::to_string(width);
  if (bitmapHeight <= 0 || bitmapHeight > 2 * height)
    return "its first icon's bitmap is " + std::to_string(bitmapHeight) +
           " pixels high with its mask where its directory says " + std::to_string(height);
  return std::nullopt;
}

std::optional<TPnmHeader> ReadPnmHeader(std::string_view head) {
  if (head.size() < 2 || head[0] != 'P' || head[1] < '1' || head[1] > '6') return std::nullopt;
  TPnmHeader header;
  header.Kind = head[1];
  size_t at = 2;
  const auto width = PnmNumber(head, at);
  const auto height = width ? PnmNumber(head, at) : std::nullopt;
  if (!height) return std::nullopt;
  header.Width = *width;
  header.Height = *height;
  if (header.Kind != '1' && header.Kind != '4') {
    const auto maxValue = PnmNumber(head, at);
    if (!maxValue) return std::nullopt;
    header.MaxValue = *maxValue;
  }
  header.DataAt = at + 1;
  return header;
}

uint64_t PnmMinimumFileBytes(const TPnmHeader& header) {
  // Products are capped at 2^60 bytes, more than any file has, so that six times one still fits.
  const auto times = [](uint64_t a, uint64_t b) {
    constexpr uint64_t kCap = uint64_t(1) << 60;
    return a == 0 || b <= kCap / a ? a * b : kCap;
  };
  const uint64_t w = header.Width, h = header.Height, sampleBytes = header.MaxValue > 255 ? 2 : 1;
  const uint64_t area = times(w, h);
  uint64_t pixelBytes = 0;
  switch (header.Kind) {
    case '1':
    case '2':
      pixelBytes = area;
      break;
    case '3':
      pixelBytes = area * 3;
      break;
    case '4':
      pixelBytes = times((w + 7) / 8, h);
      break;
    case '5':
      pixelBytes = area * sampleBytes;
      break;
    case '6':
      pixelBytes = area * 3 * sampleBytes;
      break;
  }
  return header.DataAt + pixelBytes;
}

std::optional<std::string> PnmHeaderHazard(const TPnmHeader& header) {
  constexpr uint64_t kIntMax = 0x7FFFFFFF;
  if (header.Width == 0 || header.Height == 0 || header.Width > kIntMax || header.Height > kIntMax)
    return "it declares " + std::to_string(header.Width) + " x " + std::to_string(header.Height) + " pixels";
  if (header.MaxValue == 0 || header.MaxValue > 65535)
    return "it declares a largest value of " + std::to_string(header.MaxValue);
  return std::nullopt;
}

std::optional<THeaderFault> HeaderFaultBeforeReading(int kind, const TFileBytes& file) {
  if (EndsWithinHeader(kind, file)) return THeaderFault{THeaderFault::EndsInHeader, {}, 0, 0};
  if (std::optional<std::string> hazard = ReaderHazardOf(kind, file)) return Hazard(std::move(*hazard));
  if (IsPnm(kind)) return PnmFault(file);
  return std::nullopt;
}

std::optional<THeaderFault> HeaderFaultOfDeclaredSize(int kind, const TFileBytes& file, uint32_t w,
                                                      uint32_t h, unsigned bpp) {
  const std::optional<uint64_t> minimum = MinimumFileBytes(kind, file.Head, w, h, bpp);
  if (minimum && file.Size < *minimum) return THeaderFault{THeaderFault::TooShortForPixels, {}, w, h};
  if (kind == FIF_TARGA && !TargaRunLengthFits(file))
    return Hazard("its run-length data holds fewer bytes per row than one pixel takes", w, h);
  return std::nullopt;
}

std::optional<THeaderFault> JpegFault(const TJpegFacts& facts) {
  if (facts.Scans > kMaxJpegScans)
    return Hazard("its " + std::to_string(facts.Scans) + " scans are more than the " +
                  std::to_string(kMaxJpegScans) + " a picture may have");
  if (!JpegWorkIsBounded(facts))
    return Hazard("its " + std::to_string(facts.Scans) + " scans over " + std::to_string(facts.Width) +
                      " x " + std::to_string(facts.Height) +
                      " pixels take longer to decode than a picture may",
                  facts.Width, facts.Height);
  return std::nullopt;
}
