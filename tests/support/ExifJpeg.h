#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The bytes of a JPEG file with an EXIF APP1 segment ("Exif", two zero bytes, then tiff) spliced
// in after SOI.
std::string WithExifBlock(const std::string& jpeg, const std::string& tiff);

// The bytes of a JPEG file with an EXIF APP1 segment holding only the orientation tag
// (1-8; 6 is "turn 90 degrees clockwise to view", 8 counter-clockwise), spliced in after SOI.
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

// A progressive JPEG's bytes with its last scan repeated until the file holds scans scans.
std::string WithScans(const std::string& progressiveJpeg, int scans);
