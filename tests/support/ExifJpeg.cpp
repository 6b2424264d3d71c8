/*
 * Builds TIFF structures and splices them into JPEG bytes, and edits JPEG files at marker level.
 * CameraExif computes where each directory will lie, then has TTiffWriter write it there; WithExif
 * wraps the block in an APP1 segment behind the first two bytes. ExifTiff writes entries exactly
 * as given, without checking them, so that tests can state odd counts and offsets. WithScans and
 * DeclaringSize walk the segments by their length fields and throw when they don't find what they
 * need.
 */
#include "support/ExifJpeg.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint16_t kShort = 3, kLong = 4, kAscii = 2, kUndefined = 7;

// One directory entry; Value holds the value's bytes in the block's byte order.
struct TField {
  uint16_t Tag, Type;
  uint32_t Count;
  std::string Value;
};

class TTiffWriter {
 public:
  explicit TTiffWriter(bool big) : FBig(big) {}

  std::string Number(uint32_t v, int bytes) const {
    std::string s;
    // For v = 42 in two bytes this gives 00 2A in big-endian order and 2A 00 in little-endian
    // order.
    for (int i = 0; i < bytes; ++i) s += char(FBig ? v >> (8 * (bytes - 1 - i)) : v >> (8 * i));
    return s;
  }
  // A SHORT sits in the first two bytes of the four-byte value field in both byte orders, so the
  // zeros go behind it: 6 in big-endian order is 00 06 00 00.
  TField Short(uint16_t tag, uint32_t v) const { return {tag, kShort, 1, Number(v, 2) + Number(0, 2)}; }
  TField Long(uint16_t tag, uint32_t v) const { return {tag, kLong, 1, Number(v, 4)}; }
  TField Ascii(uint16_t tag, const std::string& s) const {
    // The count of an ASCII value includes its terminating zero, but not the padding: "ab" has
    // count 3 and a value of four bytes.
    std::string value = s + '\0';
    if (value.size() < 4) value.resize(4, '\0');
    return {tag, kAscii, uint32_t(s.size() + 1), value};
  }

  // Bytes a directory of these fields takes: count, entries, next pointer, then the values
  // longer than four bytes, each padded to an even length.
  static size_t Size(const std::vector<TField>& fields) {
    // A directory with one short entry takes 2 + 12 + 4 = 18 bytes.
    size_t size = 2 + 12 * fields.size() + 4;
    for (const TField& f : fields)
      if (f.Value.size() > 4) size += f.Value.size() + f.Value.size() % 2;
    return size;
  }

  // The directory placed at offset at (from the TIFF header), its next pointer next.
  std::string Directory(std::vector<TField> fields, uint32_t at, uint32_t next) const {
    // TIFF wants the entries of a directory in ascending order of tag, so callers may list them in
    // any order.
    std::sort(fields.begin(), fields.end(), [](const TField& a, const TField& b) { return a.Tag < b.Tag; });
    std::string head = Number(uint32_t(fields.size()), 2), values;
    // The long values start right behind the next pointer. With two entries at offset 8 that is 8
    // + 2 + 24 + 4 = 38. Size must count the same bytes, because CameraExif places the following
    // directory by it.
    uint32_t valueAt = at + uint32_t(2 + 12 * fields.size() + 4);
    for (const TField& f : fields) {
      head += Number(f.Tag, 2) + Number(f.Type, 2) + Number(f.Count, 4);
      if (f.Value.size() <= 4) {
        head += f.Value;
      } else {
        head += Number(valueAt + uint32_t(values.size()), 4);
        values += f.Value;
        // The extra zero keeps the next value at an even distance from the first; the entry's
        // count leaves it out.
        if (f.Value.size() % 2) values += '\0';
      }
    }
    return head + Number(next, 4) + values;
  }

 private:
  bool FBig;
};

}  // namespace

std::string CameraExif(const TCameraExif& exif, const TCameraExtras& extras) {
  const TTiffWriter w(exif.BigEndian);
  const bool hasExifIfd = exif.PixelX != 0 || exif.PixelY != 0, hasThumbnail = !exif.Thumbnail.empty();
  // Every pointer is a LONG, so the sizes are known before the places.
  const auto ifd0 = [&](uint32_t exifAt) {
    std::vector<TField> f;
    if (!extras.Description.empty()) f.push_back(w.Ascii(0x010E, extras.Description));
    if (!exif.Make.empty()) f.push_back(w.Ascii(0x010F, exif.Make));
    f.push_back(w.Short(0x0112, exif.Orientation));
    if (hasExifIfd) f.push_back(w.Long(0x8769, exifAt));
    return f;
  };
  const auto exifIfd = [&] {
    const auto dimension = [&](uint16_t tag, uint32_t v) {
      return exif.LongDimensions ? w.Long(tag, v) : w.Short(tag, v);
    };
    std::vector<TField> f{dimension(0xA002, exif.PixelX), dimension(0xA003, exif.PixelY)};
    if (!extras.MakerNote.empty())
      f.push_back({0x927C, kUndefined, uint32_t(extras.MakerNote.size()), extras.MakerNote});
    return f;
  };
  const auto ifd1 = [&](uint32_t thumbnailAt) {
    return std::vector<TField>{w.Short(0x0103, 6), w.Long(0x0201, thumbnailAt),
                               w.Long(0x0202, uint32_t(exif.Thumbnail.size()))};
  };
  const uint32_t size0 = uint32_t(TTiffWriter::Size(ifd0(0)));
  const uint32_t sizeExif = hasExifIfd ? uint32_t(TTiffWriter::Size(exifIfd())) : 0;
  const uint32_t size1 = hasThumbnail ? uint32_t(TTiffWriter::Size(ifd1(0))) : 0;
  const uint32_t thumbnailSize = uint32_t(exif.Thumbnail.size());
  uint32_t at0, atExif, at1;
  if (exif.ThumbnailFirst) {
    at1 = 8;
    // Without a thumbnail both sizes are 0 and IFD0 starts at 8 here too.
    at0 = at1 + size1 + thumbnailSize + thumbnailSize % 2;
    atExif = at0 + size0;
  } else {
    at0 = 8;
    atExif = at0 + size0;
    // When there is no EXIF directory sizeExif is 0, so IFD1 follows IFD0 directly.
    at1 = atExif + sizeExif;
  }
  // Offsets count from the first byte of this eight-byte header, not from the "Exif" prefix added
  // at the end.
  std::string tiff = std::string(exif.BigEndian ? "MM" : "II") + w.Number(42, 2) + w.Number(at0, 4);
  std::string thumbnailPart;
  if (hasThumbnail) {
    // The thumbnail lies right behind IFD1, whose three entries take 2 + 36 + 4 = 42 bytes. With
    // just the orientation in IFD0, IFD1 is at 8 + 18 = 26 and the thumbnail at 68.
    thumbnailPart = w.Directory(ifd1(at1 + size1), at1, 0) + exif.Thumbnail;
    if (thumbnailSize % 2) thumbnailPart += '\0';
  }
  // IFD0 names IFD1 as its successor wherever that lies, so with ThumbnailFirst the pointer leads
  // backwards.
  const std::string mainPart = w.Directory(ifd0(atExif), at0, hasThumbnail ? at1 : 0) +
                               (hasExifIfd ? w.Directory(exifIfd(), atExif, 0) : std::string());
  tiff += exif.ThumbnailFirst ? thumbnailPart + mainPart : mainPart + thumbnailPart;
  // The explicit length keeps the two zero bytes, at which a plain C string would end.
  return std::string("Exif\0\0", 6) + tiff;
}

std::string WithExif(const std::string& jpeg, const std::string& exif) {
  // A segment's length counts its own two bytes but not the marker. It has 16 bits, so exif may
  // hold up to 65533 bytes.
  const size_t len = exif.size() + 2;
  const std::string app1 = std::string("\xFF\xE1", 2) + char(len >> 8) + char(len & 0xFF) + exif;
  return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

std::string WithOrientation(const std::string& jpeg, uint16_t orientation) {
  TCameraExif exif;
  exif.Orientation = orientation;
  return WithExif(jpeg, CameraExif(exif));
}

namespace {

std::string LittleEndian(uint32_t v, int bytes) { return TTiffWriter(false).Number(v, bytes); }

}  // namespace

std::string WithExifBlock(const std::string& jpeg, const std::string& tiff) {
  return WithExif(jpeg, std::string("Exif\0\0", 6) + tiff);
}

std::string ExifTiff(const std::vector<TExifEntry>& entries, uint32_t next, std::string tail,
                     std::optional<uint16_t> count) {
  // The directory offset 8 is the size of this header. A given count replaces the true number of
  // entries while the entries written stay the same.
  std::string tiff = "II" + LittleEndian(42, 2) + LittleEndian(8, 4) +
                     LittleEndian(count.value_or(uint16_t(entries.size())), 2);
  for (const TExifEntry& e : entries)
    tiff += LittleEndian(e.Tag, 2) + LittleEndian(e.Type, 2) + LittleEndian(e.Count, 4) +
            LittleEndian(e.Value, 4);
  return tiff + LittleEndian(next, 4) + tail;
}

std::string WithScans(const std::string& jpeg, int scans) {
  // Markers from the start: segments with a length, then scans of entropy-coded data, in which a
  // 0xFF is followed by 0x00 or a restart marker.
  std::vector<size_t> scanStarts;
  // The walk starts behind the two-byte SOI marker, which has no length.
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
    // The length covers itself but not the marker, hence the 2. After a scan header this lands on
    // the first byte of coded data.
    at += 2 + length;
    if (marker == 0xDA)
      while (at + 1 < jpeg.size() && !(jpeg[at] == '\xFF' && jpeg[at + 1] != '\0' &&
                                       (static_cast<unsigned char>(jpeg[at + 1]) & 0xF8) != 0xD0))
        ++at;
  }
  if (scanStarts.empty() || end == std::string::npos) throw std::runtime_error("no scans");
  // The last scan reaches from its SOS marker to the end marker; copies go in just before that
  // marker. With 3 scans present and scans = 5, the loop adds two copies; with 5 or more present
  // it adds none.
  const std::string last = jpeg.substr(scanStarts.back(), end - scanStarts.back());
  std::string out = jpeg.substr(0, end);
  for (int i = int(scanStarts.size()); i < scans; ++i) out += last;
  return out + jpeg.substr(end);
}

std::string DeclaringSize(const std::string& jpeg, uint16_t width, uint16_t height) {
  // The segments before the first scan all have a length.
  std::string out = jpeg;
  // The bound covers the bytes up to at + 8, the last one written below.
  for (size_t at = 2; at + 9 <= out.size();) {
    const unsigned char marker = static_cast<unsigned char>(out[at + 1]);
    if (marker == 0xDA) break;
    // C0 to CF are the frame headers, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // conditioning).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // Marker, length and one precision byte take the first five bytes; the height comes before
      // the width.
      out[at + 5] = char(height >> 8);
      out[at + 6] = char(height & 0xFF);
      out[at + 7] = char(width >> 8);
      out[at + 8] = char(width & 0xFF);
      return out;
    }
    at +=
        2 + (size_t(static_cast<unsigned char>(out[at + 2])) << 8 | static_cast<unsigned char>(out[at + 3]));
  }
  throw std::runtime_error("no frame header");
}
