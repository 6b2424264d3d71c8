#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The words a photograph's first EXIF directory holds about the camera and the author, carried
// into a TIFF file, whose first directory is the same kind of directory. FreeImage's TIFF writer
// keeps none of them.

// One ASCII value of a first directory: Make (0x010F), Model (0x0110), DateTime (0x0132), Artist
// (0x013B) or Copyright (0x8298), without its closing zero bytes.
struct TTiffText {
  uint16_t Tag = 0;
  std::string Value;
  bool operator==(const TTiffText&) const = default;
};

// Those of the five a TIFF structure's first directory holds as ASCII, in tag order; exif is
// FreeImage's EXIF block ("Exif", two zero bytes, the TIFF structure). A value that is empty, of
// another type or lies outside the block is left out; nothing for a block that is no TIFF
// structure.
std::vector<TTiffText> ExifTextTags(std::string_view exif);

// tiff (a TIFF file's bytes) with texts in its first directory: a new directory is written at the
// end of the file with the old entries and the texts whose tags it does not hold yet, in tag
// order, and the header points to it (the old one stays, unused). tiff as it was when texts adds
// nothing or tiff is no TIFF structure with a readable first directory.
std::string WithTiffTextTags(std::string tiff, const std::vector<TTiffText>& texts);
