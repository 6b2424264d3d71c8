/*
 * Carries the EXIF block and colour profile from a loaded bitmap to one about to be saved.
 * ReadImageMetadata copies both into strings, so they outlive the source bitmap.
 * AttachImageMetadata adds what the target format takes, passing the EXIF block through
 * ExifWithOrientationReset first, and DetachImageMetadata removes it again. The EXIF edit
 * overwrites bytes in place, so the block's length and internal offsets do not change.
 */
#include "document/ImageMetadata.h"

#include <FreeImage.h>

#include <cstdint>
#include <string_view>

namespace {

// FreeImage's key for the raw EXIF block in FIMD_EXIF_RAW.
constexpr const char* kExifRawKey = "ExifRaw";
constexpr std::string_view kExifPrefix("Exif\0\0", 6);
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

// Reads and writes the numbers of a TIFF structure in its own byte order.
class TTiffBytes {
 public:
  TTiffBytes(std::string& bytes, size_t base, bool bigEndian) : FBytes(bytes), FBase(base), FBig(bigEndian) {}
  bool Has(size_t offset, size_t size) const {
    // Subtracting instead of adding offset and size keeps huge values from a damaged file from
    // wrapping round. It relies on FBase not exceeding the block's size, which the length check
    // before construction ensures.
    return offset <= FBytes.size() - FBase && size <= FBytes.size() - FBase - offset;
  }
  uint32_t Get(size_t offset, int size) const {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
      const uint32_t b = uint8_t(FBytes[FBase + offset + size_t(i)]);
      // The bytes 2A 00 in little-endian order and 00 2A in big-endian order both give 42.
      v |= FBig ? b << (8 * (size - 1 - i)) : b << (8 * i);
    }
    return v;
  }
  void Put16(size_t offset, uint16_t v) {
    FBytes[FBase + offset + (FBig ? 1 : 0)] = char(v & 0xFF);
    FBytes[FBase + offset + (FBig ? 0 : 1)] = char(v >> 8);
  }

 private:
  std::string& FBytes;
  size_t FBase;
  bool FBig;
};

std::string ProfileOf(FIBITMAP* dib) {
  const FIICCPROFILE* icc = dib ? FreeImage_GetICCProfile(dib) : nullptr;
  // FreeImage can return a profile structure even for a bitmap without a profile, hence the checks
  // on data and size.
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

std::string ExifWithOrientationReset(std::string exif) {
  const size_t base =
      std::string_view(exif).substr(0, kExifPrefix.size()) == kExifPrefix ? kExifPrefix.size() : 0;
  if (exif.size() < base + 8) return exif;
  const std::string_view order(exif.data() + base, 2);
  if (order != "II" && order != "MM") return exif;
  TTiffBytes tiff(exif, base, order == "MM");
  if (tiff.Get(2, 2) != 42) return exif;
  const size_t ifd = tiff.Get(4, 4);
  if (!tiff.Has(ifd, 2)) return exif;
  const size_t count = tiff.Get(ifd, 2);
  for (size_t i = 0; i < count; ++i) {
    // A directory is a 2-byte count followed by 12-byte entries: with ifd 8, entry 0 starts at 10
    // and entry 1 at 22.
    const size_t entry = ifd + 2 + 12 * i;
    if (!tiff.Has(entry, 12)) break;
    if (tiff.Get(entry, 2) == kOrientationTag && tiff.Get(entry + 2, 2) == kTypeShort &&
        tiff.Get(entry + 4, 4) == 1) {
      // A single SHORT is stored in the entry itself, in the first two bytes of the value field at
      // offset 8.
      tiff.Put16(entry + 8, 1);
      break;
    }
  }
  return exif;
}

void AttachImageMetadata(const TImageMetadata& metadata, FIBITMAP* dib, int format) {
  const bool profile = format == FIF_JPEG || format == FIF_PNG || format == FIF_TIFF;
  if (profile && !metadata.IccProfile.empty())
    FreeImage_CreateICCProfile(dib, const_cast<char*>(metadata.IccProfile.data()),
                               long(metadata.IccProfile.size()));
  if (format != FIF_JPEG || metadata.Exif.empty()) return;
  const std::string exif = ExifWithOrientationReset(metadata.Exif);
  FITAG* tag = FreeImage_CreateTag();
  if (!tag) return;
  // The value comes last because FreeImage needs type, length and count to copy it; for bytes,
  // length and count are equal.
  if (FreeImage_SetTagKey(tag, kExifRawKey) && FreeImage_SetTagType(tag, FIDT_BYTE) &&
      FreeImage_SetTagLength(tag, DWORD(exif.size())) && FreeImage_SetTagCount(tag, DWORD(exif.size())) &&
      FreeImage_SetTagValue(tag, exif.data()))
    FreeImage_SetMetadata(FIMD_EXIF_RAW, dib, kExifRawKey, tag);
  // FreeImage_SetMetadata stores its own copy, so this tag must be freed whether or not attaching
  // worked.
  FreeImage_DeleteTag(tag);
}

void DetachImageMetadata(FIBITMAP* dib) {
  FreeImage_DestroyICCProfile(dib);
  // A null key with a null tag clears the whole raw EXIF model, not one entry.
  FreeImage_SetMetadata(FIMD_EXIF_RAW, dib, nullptr, nullptr);
}
