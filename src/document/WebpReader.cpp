/*
 * Walks the RIFF chunks of a WebP file by positioned reads, one chunk header at a time, until it
 * meets the EXIF chunk.
 */
#include "document/WebpReader.h"

#include <string_view>

#include "document/ReaderGuards.h"
#include "platform/core/Files.h"

namespace {

// Joins the bytes one by one, so the result does not depend on the host's byte order.
uint32_t Le32(const char* b) {
  const auto* u = reinterpret_cast<const unsigned char*>(b);
  return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

}  // namespace

std::string WebpExifBlock(int fd, uint64_t size) {
  char header[12];
  if (size < 12 || !ReadAllAt(fd, header, 12, 0) || std::string_view(header, 4) != "RIFF" ||
      std::string_view(header + 8, 4) != "WEBP")
    return {};
  uint64_t at = 12;
  for (int chunks = 0; chunks < kMaxWebpChunks && at + 8 <= size; ++chunks) {
    char chunk[8];
    if (!ReadAllAt(fd, chunk, 8, off_t(at))) return {};
    const uint64_t length = Le32(chunk + 4);
    // The loop condition keeps this subtraction from wrapping, and the test bounds the allocation
    // below by the file's size.
    if (length > size - at - 8) return {};
    if (std::string_view(chunk, 4) == "EXIF") {
      std::string tiff(size_t(length), '\0');
      if (!ReadAllAt(fd, tiff.data(), tiff.size(), off_t(at + 8))) return {};
      // The length is given because the literal itself contains zero bytes.
      const std::string_view prefix("Exif\0\0", 6);
      if (tiff.compare(0, prefix.size(), prefix) == 0) tiff.erase(0, prefix.size());
      if (!ExifBlockIsSound(tiff)) return {};
      return std::string(prefix) + tiff;
    }
    // Chunks are padded to an even length.
    at += 8 + length + (length & 1);
  }
  return {};
}
