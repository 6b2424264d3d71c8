#include "support/ExifJpeg.h"

#include <stdexcept>

namespace {

std::string Le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i));
  return s;
}

}  // namespace

std::string WithExifBlock(const std::string& jpeg, const std::string& tiff) {
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  const size_t len = payload.size() + 2;
  const std::string app1 = std::string("\xFF\xE1", 2) + char(len >> 8) + char(len & 0xFF) + payload;
  return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

std::string WithOrientation(const std::string& jpeg, uint16_t orientation) {
  return WithExifBlock(jpeg, ExifTiff({{0x0112, 3, 1, orientation}}));
}

std::string ExifTiff(const std::vector<TExifEntry>& entries, uint32_t next, std::string tail,
                     std::optional<uint16_t> count) {
  std::string tiff = "II" + Le(42, 2) + Le(8, 4) + Le(count.value_or(uint16_t(entries.size())), 2);
  for (const TExifEntry& e : entries) tiff += Le(e.Tag, 2) + Le(e.Type, 2) + Le(e.Count, 4) + Le(e.Value, 4);
  return tiff + Le(next, 4) + tail;
}

std::string WithScans(const std::string& jpeg, int scans) {
  // Markers from the start: segments with a length, then scans of entropy-coded data, in which a
  // 0xFF is followed by 0x00 or a restart marker.
  std::vector<size_t> scanStarts;
  size_t at = 2, end = std::string::npos;
  while (at + 2 <= jpeg.size()) {
    const unsigned char marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker == 0xD9) {
      end = at;
      break;
    }
    if (at + 4 > jpeg.size()) break;
    const size_t length =
        size_t(static_cast<unsigned char>(jpeg[at + 2])) << 8 | static_cast<unsigned char>(jpeg[at + 3]);
    if (marker == 0xDA) scanStarts.push_back(at);
    at += 2 + length;
    if (marker == 0xDA)
      while (at + 1 < jpeg.size() && !(jpeg[at] == '\xFF' && jpeg[at + 1] != '\0' &&
                                       (static_cast<unsigned char>(jpeg[at + 1]) & 0xF8) != 0xD0))
        ++at;
  }
  if (scanStarts.empty() || end == std::string::npos) throw std::runtime_error("no scans");
  const std::string last = jpeg.substr(scanStarts.back(), end - scanStarts.back());
  std::string out = jpeg.substr(0, end);
  for (int i = int(scanStarts.size()); i < scans; ++i) out += last;
  return out + jpeg.substr(end);
}
