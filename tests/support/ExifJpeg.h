#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// EXIF blocks for JPEG tests, built byte by byte as cameras write them.

// What a camera's EXIF block holds. The block is laid out as cameras lay it out: TIFF header,
// IFD0 (maker, orientation, pointer to the EXIF directory) with its longer values after it, the
// EXIF directory (pixel dimensions), then IFD1 describing the JPEG thumbnail, and the thumbnail's
// bytes last.
struct TCameraExif {
  uint16_t Orientation = 1;  // 1-8; 6 is "turn 90 degrees clockwise to view", 8 counter-clockwise
  std::string Make;          // the maker's name; none when empty
  // PixelXDimension and PixelYDimension of the EXIF directory; no EXIF directory when both are 0.
  uint32_t PixelX = 0, PixelY = 0;
  bool LongDimensions = false;  // the dimensions as LONG values (SHORT otherwise)
  std::string Thumbnail;        // a JPEG file's bytes; no IFD1 when empty
  // IFD1 and the thumbnail right after the header, before IFD0, instead of last.
  bool ThumbnailFirst = false;
  bool BigEndian = false;  // "MM" byte order instead of "II"
};

// Long values a camera may add; none where empty.
struct TCameraExtras {
  std::string Description;  // ImageDescription of IFD0
  std::string MakerNote;    // MakerNote of the EXIF directory (there when it has pixel dimensions)
};

// "Exif", two zero bytes and the TIFF structure: the payload of a JPEG's APP1 segment.
std::string CameraExif(const TCameraExif& exif, const TCameraExtras& extras = {});

// The bytes of a JPEG file with an APP1 segment holding exif (a CameraExif block) spliced in
// after SOI.
std::string WithExif(const std::string& jpeg, const std::string& exif);

// The bytes of a JPEG file with an EXIF block holding only the orientation tag.
std::string WithOrientation(const std::string& jpeg, uint16_t orientation);

// One 12-byte directory entry of a little-endian TIFF structure; value holds the value itself
// (up to four bytes) or the offset of the values.
struct TExifEntry {
  uint16_t Tag, Type;
  uint32_t Count, Value;
};

// A little-endian TIFF structure: the 8-byte header naming a directory at offset 8, that
// directory with count entries stated (entries are those written; count may claim more), the
// offset of the next directory, then tail.
std::string ExifTiff(const std::vector<TExifEntry>& entries, uint32_t next = 0, std::string tail = {},
                     std::optional<uint16_t> count = std::nullopt);

// The bytes of a JPEG file with an EXIF APP1 segment ("Exif", two zero bytes, then tiff) spliced
// in after SOI.
std::string WithExifBlock(const std::string& jpeg, const std::string& tiff);

// A progressive JPEG's bytes with its last scan repeated until the file holds scans scans.
std::string WithScans(const std::string& progressiveJpeg, int scans);

// A JPEG's bytes with its frame header declaring width x height pixels (the data stays as it was).
std::string DeclaringSize(const std::string& jpeg, uint16_t width, uint16_t height);
