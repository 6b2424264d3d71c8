#include "image/ImageMetadata.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "image/TiffStructure.h"

namespace {

// FreeImage's key for the raw EXIF block in FIMD_EXIF_RAW.
constexpr const char* kExifRawKey = "ExifRaw";
constexpr std::string_view kExifPrefix("Exif\0\0", 6);

constexpr uint32_t kTypeShort = 3, kTypeLong = 4, kTypeIfd = 13;
constexpr uint32_t kImageWidthTag = 0x0100, kImageLengthTag = 0x0101, kStripOffsetsTag = 0x0111,
                   kOrientationTag = 0x0112, kStripByteCountsTag = 0x0117, kTileOffsetsTag = 0x0144,
                   kTileByteCountsTag = 0x0145, kSubIfdsTag = 0x014A, kJpegOffsetTag = 0x0201,
                   kJpegLengthTag = 0x0202, kExifIfdTag = 0x8769, kGpsIfdTag = 0x8825, kMakerNoteTag = 0x927C,
                   kPixelXTag = 0xA002, kPixelYTag = 0xA003, kInteropIfdTag = 0xA005;

bool IsSingleNumber(const TEntry& e) { return e.Count == 1 && (e.Type == kTypeShort || e.Type == kTypeLong); }

// The offset a pointer entry (LONG or IFD, one value) holds; 0 for anything else.
uint32_t PointerOf(const TTiffBytes& tiff, const TEntry& e) {
  return e.Count == 1 && (e.Type == kTypeLong || e.Type == kTypeIfd) ? tiff.Get(e.At + 8, 4) : 0;
}

// Sets a SHORT or LONG entry of one value to v; a SHORT too small for v becomes a LONG.
void SetNumber(TTiffBytes& tiff, const TEntry& e, uint32_t v) {
  if (!IsSingleNumber(e)) return;
  if (e.Type == kTypeShort && v <= 0xFFFF) {
    tiff.Put(e.At + 8, v, 2);
    return;
  }
  tiff.Put(e.At + 2, kTypeLong, 2);
  tiff.Put(e.At + 8, v, 4);
}

// Value i of a SHORT or LONG entry (inline or out of line); nothing when it lies outside the block.
std::optional<uint32_t> NumberAt(const TTiffBytes& tiff, const TEntry& e, uint32_t i) {
  const int size = e.Type == kTypeShort ? 2 : e.Type == kTypeLong ? 4 : 0;
  if (size == 0 || i >= e.Count) return std::nullopt;
  const uint64_t total = uint64_t(size) * e.Count;
  const uint64_t at = (total <= 4 ? e.At + 8 : tiff.Get(e.At + 8, 4)) + uint64_t(size) * i;
  if (!tiff.Has(at, uint64_t(size))) return std::nullopt;
  return tiff.Get(size_t(at), size);
}

// The image data a thumbnail's directory points to: a JPEG stream, or strips of pixels.
void AddThumbnailData(const TTiffBytes& tiff, const std::vector<TEntry>& entries,
                      std::vector<TRange>& ranges) {
  const auto find = [&](uint32_t tag) -> const TEntry* {
    for (const TEntry& e : entries)
      if (e.Tag == tag) return &e;
    return nullptr;
  };
  const auto add = [&](const TEntry* offsets, const TEntry* lengths) {
    if (!offsets || !lengths || offsets->Count != lengths->Count) return;
    for (uint32_t i = 0; i < offsets->Count; ++i) {
      const std::optional<uint32_t> at = NumberAt(tiff, *offsets, i), length = NumberAt(tiff, *lengths, i);
      if (!at || !length) return;
      if (tiff.Has(*at, *length)) ranges.push_back({*at, uint64_t(*at) + *length});
    }
  };
  add(find(kJpegOffsetTag), find(kJpegLengthTag));
  add(find(kStripOffsetsTag), find(kStripByteCountsTag));
}

// The directories CompactExif keeps, and what each may point to.
enum class TDirectoryKind { First, Exif, Gps, Interop };

// The kind of directory the entry tag of a directory of kind points to; nothing for a plain value.
std::optional<TDirectoryKind> PointsTo(TDirectoryKind kind, uint32_t tag) {
  if (kind == TDirectoryKind::First && tag == kExifIfdTag) return TDirectoryKind::Exif;
  if (kind == TDirectoryKind::First && tag == kGpsIfdTag) return TDirectoryKind::Gps;
  if (kind == TDirectoryKind::Exif && tag == kInteropIfdTag) return TDirectoryKind::Interop;
  return std::nullopt;
}

// Entries left out of a compacted block: offsets into the block that are not laid out anew (image
// data, further images, directory links where they do not belong) and the maker notes, whose inner
// offsets would no longer hold.
bool LeftOutOfCompact(TDirectoryKind kind, uint32_t tag) {
  if (tag == kExifIfdTag || tag == kGpsIfdTag || tag == kInteropIfdTag) return !PointsTo(kind, tag);
  switch (kind) {
    case TDirectoryKind::First:
      return tag == kStripOffsetsTag || tag == kStripByteCountsTag || tag == kTileOffsetsTag ||
             tag == kTileByteCountsTag || tag == kSubIfdsTag || tag == kJpegOffsetTag ||
             tag == kJpegLengthTag;
    case TDirectoryKind::Exif:
      return tag == kMakerNoteTag;
    default:
      return false;
  }
}

// Appends the directory of kind at offset of from, and its longer values, to to, then the
// directories it points to; returns where it begins in to, 0 when it cannot be read. Its link to
// a next image is 0.
uint32_t CopyDirectory(const TTiffBytes& from, uint64_t offset, TDirectoryKind kind, TTiffBytes& to) {
  std::vector<TRange> read;
  const std::vector<TEntry> entries = ReadDirectory(from, offset, read);
  if (read.empty()) return 0;
  struct TKept {
    TEntry Entry;
    std::optional<TDirectoryKind> Child;
  };
  std::vector<TKept> kept;
  for (const TEntry& e : entries) {
    if (LeftOutOfCompact(kind, e.Tag)) continue;
    const std::optional<TDirectoryKind> child = PointsTo(kind, e.Tag);
    if (child) {
      std::vector<TRange> childRead;
      ReadDirectory(from, PointerOf(from, e), childRead);
      if (!childRead.empty()) kept.push_back({e, child});
      continue;
    }
    const uint64_t valueBytes = uint64_t(TypeSize(e.Type)) * e.Count;
    if (TypeSize(e.Type) == 0 || (valueBytes > 4 && !from.Has(from.Get(e.At + 8, 4), valueBytes))) continue;
    kept.push_back({e, std::nullopt});
  }
  const uint32_t at = to.End();
  to.Append(std::string(2 + 12 * kept.size() + 4, '\0'));
  to.Put(at, uint32_t(kept.size()), 2);
  for (size_t i = 0; i < kept.size(); ++i) {
    const TEntry& e = kept[i].Entry;
    const size_t entryAt = at + 2 + 12 * i;
    to.Put(entryAt, e.Tag, 2);
    to.Put(entryAt + 2, e.Type, 2);
    to.Put(entryAt + 4, e.Count, 4);
    const size_t valueBytes = TypeSize(e.Type) * size_t(e.Count);
    if (kept[i].Child || valueBytes <= 4) {
      const std::string_view inline_ = from.Raw(e.At + 8, 4);
      for (size_t b = 0; b < 4; ++b) to.Put(entryAt + 8 + b, uint8_t(inline_[b]), 1);
      continue;
    }
    to.Put(entryAt + 8, to.End(), 4);
    to.Append(from.Raw(from.Get(e.At + 8, 4), valueBytes));
    if (valueBytes % 2) to.Append(std::string_view("\0", 1));  // values start on a word
  }
  for (size_t i = 0; i < kept.size(); ++i)
    if (kept[i].Child)
      to.Put(at + 2 + 12 * i + 8, CopyDirectory(from, PointerOf(from, kept[i].Entry), *kept[i].Child, to), 4);
  return at;
}

std::string ProfileOf(FIBITMAP* dib) {
  const FIICCPROFILE* icc = dib ? FreeImage_GetICCProfile(dib) : nullptr;
  return icc && icc->data && icc->size > 0
             ? std::string(static_cast<const char*>(icc->data), size_t(icc->size))
             : std::string();
}

}  // namespace

TImageMetadata ReadImageMetadata(FIBITMAP* dib) {
  TImageMetadata metadata;
  if (!dib) return metadata;
  FITAG* tag = nullptr;
  if (FreeImage_GetMetadata(FIMD_EXIF_RAW, dib, kExifRawKey, &tag) && tag && FreeImage_GetTagValue(tag))
    metadata.Exif.assign(static_cast<const char*>(FreeImage_GetTagValue(tag)), FreeImage_GetTagLength(tag));
  metadata.IccProfile = ProfileOf(dib);
  return metadata;
}

std::string ExifForSavedPicture(std::string exif, uint32_t width, uint32_t height) {
  const size_t base =
      std::string_view(exif).substr(0, kExifPrefix.size()) == kExifPrefix ? kExifPrefix.size() : 0;
  if (exif.size() < base + 8) return exif;
  const std::string_view order(exif.data() + base, 2);
  if (order != "II" && order != "MM") return exif;
  TTiffBytes tiff(exif, base, order == "MM");
  if (tiff.Get(2, 2) != 42) return exif;

  // What the kept structure occupies (header, directories, values) and what the thumbnail does.
  std::vector<TRange> kept{{0, 8}}, thumbnail;
  const uint32_t first = tiff.Get(4, 4);
  const std::vector<TEntry> entries = ReadDirectory(tiff, first, kept);
  if (kept.size() == 1) return exif;
  for (const TEntry& e : entries) {
    if (e.Tag == kOrientationTag && e.Type == kTypeShort && e.Count == 1) tiff.Put(e.At + 8, 1, 2);
    if (e.Tag == kImageWidthTag) SetNumber(tiff, e, width);
    if (e.Tag == kImageLengthTag) SetNumber(tiff, e, height);
    if (e.Tag == kGpsIfdTag) ReadDirectory(tiff, PointerOf(tiff, e), kept);
    if (e.Tag != kExifIfdTag) continue;
    for (const TEntry& sub : ReadDirectory(tiff, PointerOf(tiff, e), kept)) {
      if (sub.Tag == kPixelXTag) SetNumber(tiff, sub, width);
      if (sub.Tag == kPixelYTag) SetNumber(tiff, sub, height);
      if (sub.Tag == kInteropIfdTag) ReadDirectory(tiff, PointerOf(tiff, sub), kept);
    }
  }

  const size_t nextAt = first + 2 + 12 * entries.size();
  const uint32_t second = tiff.Get(nextAt, 4);
  if (second == 0) return exif;
  tiff.Put(nextAt, 0, 4);
  AddThumbnailData(tiff, ReadDirectory(tiff, second, thumbnail), thumbnail);
  if (thumbnail.empty()) return exif;
  uint64_t keptEnd = 0, thumbnailStart = UINT64_MAX;
  for (const TRange& r : kept) keptEnd = std::max(keptEnd, r.To);
  for (const TRange& r : thumbnail) thumbnailStart = std::min(thumbnailStart, r.From);
  if (thumbnailStart >= keptEnd) {
    exif.resize(base + thumbnailStart);
    return exif;
  }
  for (const TRange& r : thumbnail) {
    const bool shared = std::any_of(kept.begin(), kept.end(),
                                    [&](const TRange& k) { return r.From < k.To && k.From < r.To; });
    if (!shared)
      std::fill(exif.begin() + std::ptrdiff_t(base + r.From), exif.begin() + std::ptrdiff_t(base + r.To),
                '\0');
  }
  return exif;
}

std::string CompactExif(const std::string& exif) {
  const size_t base =
      std::string_view(exif).substr(0, kExifPrefix.size()) == kExifPrefix ? kExifPrefix.size() : 0;
  if (exif.size() < base + 8) return {};
  const std::string_view order(exif.data() + base, 2);
  if (order != "II" && order != "MM") return {};
  std::string source = exif;
  const TTiffBytes from(source, base, order == "MM");
  if (from.Get(2, 2) != 42) return {};
  std::string compact = exif.substr(0, base + 8);
  TTiffBytes to(compact, base, from.BigEndian());
  to.Put(4, 8, 4);
  if (CopyDirectory(from, from.Get(4, 4), TDirectoryKind::First, to) == 0) return {};
  return compact;
}

TChromaSampling JpegChromaSampling(std::string_view jpeg, bool turnsAside) {
  const auto byte = [&](size_t i) { return uint8_t(jpeg[i]); };
  if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return {};
  for (size_t at = 2; at + 1 < jpeg.size();) {
    if (byte(at) != 0xFF) {  // stray bytes between segments, passed over as decoders do
      ++at;
      continue;
    }
    const uint8_t marker = byte(at + 1);
    at += 2;
    if (marker == 0xFF) {  // fill byte
      --at;
      continue;
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA || at + 2 > jpeg.size()) return {};  // no frame before the data
    const size_t length = size_t(byte(at)) << 8 | byte(at + 1);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (!frame) {
      at += std::max<size_t>(length, 2);
      continue;
    }
    // Length, precision, height, width, component count, then per component its id, sampling
    // factors (horizontal in the high four bits) and table.
    if (length < 8 + 3 * 3 || at + length > jpeg.size() || byte(at + 7) != 3) return {};
    const auto factors = [&](int c) {
      return std::pair<int, int>(byte(at + 9 + 3 * c) >> 4, byte(at + 9 + 3 * c) & 15);
    };
    const auto [h0, v0] = factors(0);
    const auto [h1, v1] = factors(1);
    if (factors(2) != std::pair<int, int>(h1, v1) || h1 == 0 || v1 == 0 || h0 % h1 != 0 || v0 % v1 != 0)
      return {};
    int h = h0 / h1, v = v0 / v1;
    if (turnsAside) std::swap(h, v);
    const auto named = [](int f) { return f == 1 || f == 2 || f == 4; };
    if (!named(h) || !named(v) || h * v > 8) return {};
    return TChromaSampling{uint8_t(h), uint8_t(v)};
  }
  return {};
}

void AttachImageMetadata(const TImageMetadata& metadata, FIBITMAP* dib, int format) {
  const bool profile = format == FIF_JPEG || format == FIF_PNG || format == FIF_TIFF;
  if (profile && !metadata.IccProfile.empty())
    FreeImage_CreateICCProfile(dib, const_cast<char*>(metadata.IccProfile.data()),
                               long(metadata.IccProfile.size()));
  if (format != FIF_JPEG || metadata.Exif.empty()) return;
  const std::string exif =
      ExifForSavedPicture(metadata.Exif, FreeImage_GetWidth(dib), FreeImage_GetHeight(dib));
  FITAG* tag = FreeImage_CreateTag();
  if (!tag) return;
  if (FreeImage_SetTagKey(tag, kExifRawKey) && FreeImage_SetTagType(tag, FIDT_BYTE) &&
      FreeImage_SetTagLength(tag, DWORD(exif.size())) && FreeImage_SetTagCount(tag, DWORD(exif.size())) &&
      FreeImage_SetTagValue(tag, exif.data()))
    FreeImage_SetMetadata(FIMD_EXIF_RAW, dib, kExifRawKey, tag);
  FreeImage_DeleteTag(tag);
}

void DetachImageMetadata(FIBITMAP* dib) {
  FreeImage_DestroyICCProfile(dib);
  FreeImage_SetMetadata(FIMD_EXIF_RAW, dib, nullptr, nullptr);
}

namespace {

// The CRC-32 of PNG chunks (ISO 3309, the polynomial 0xEDB88320 reflected), over bytes.
uint32_t PngCrc(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= uint8_t(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void AppendBigEndian(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(uint8_t(v >> shift));
}

}  // namespace

std::string WithPngExif(std::string png, std::string_view exif) {
  constexpr size_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;  // signature, then IHDR: length, type, data, CRC
  constexpr std::string_view kExifPrefix("Exif\0\0", 6);
  if (exif.size() < kExifPrefix.size() + 8 || exif.substr(0, kExifPrefix.size()) != kExifPrefix) return png;
  if (png.size() < kHeaderEnd || png.compare(12, 4, "IHDR") != 0) return png;
  const std::string_view tiff = exif.substr(kExifPrefix.size());
  std::string chunk;
  AppendBigEndian(chunk, uint32_t(tiff.size()));
  chunk += "eXIf";
  chunk += tiff;
  AppendBigEndian(chunk, PngCrc(std::string_view(chunk).substr(4)));
  png.insert(kHeaderEnd, chunk);
  return png;
}
