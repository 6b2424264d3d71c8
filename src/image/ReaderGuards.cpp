#include "image/ReaderGuards.h"

#include <algorithm>
#include <set>

namespace {

uint32_t Byte(std::string_view b, size_t at) { return static_cast<unsigned char>(b[at]); }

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
