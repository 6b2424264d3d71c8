#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct FIBITMAP;

// How a JPEG samples its colour against its brightness: Horizontal x Vertical brightness samples
// to one colour sample. 1 x 1 is 4:4:4 (every pixel its own colour), 2 x 1 4:2:2, 2 x 2 4:2:0,
// 1 x 2 4:4:0, 4 x 1 4:1:1.
struct TChromaSampling {
  uint8_t Horizontal = 1, Vertical = 1;
  bool operator==(const TChromaSampling&) const = default;
};

// What a saved picture keeps of the file it was opened from.
struct TImageMetadata {
  // The EXIF block as FreeImage keeps it for a JPEG: "Exif", two zero bytes, then a TIFF
  // structure. Empty when the file had none (FreeImage keeps the block only for JPEGs).
  std::string Exif;
  // The ICC colour profile, byte for byte; empty when the file had none.
  std::string IccProfile;
  // A JPEG's chroma sampling, of the upright picture; 4:4:4 for other files and where it is not
  // known. A saved JPEG samples its colour so.
  TChromaSampling ChromaSampling;
};

// What a saved file could not carry of the metadata it was given.
struct TMetadataLeftOut {
  bool ExifTrimmed = false;     // the EXIF block was kept without its maker notes and thumbnail
  bool ExifLeftOut = false;     // the EXIF block was left out
  bool ProfileLeftOut = false;  // the colour profile was left out
  bool Any() const { return ExifTrimmed || ExifLeftOut || ProfileLeftOut; }
};

// The most bytes a JPEG's APP1 segment holds: the EXIF block, "Exif" and two zero bytes included.
constexpr size_t kMaxJpegExifBytes = 65533;
// The largest colour profile a JPEG holds: 255 APP2 markers of 65519 bytes each.
constexpr size_t kMaxJpegProfileBytes = size_t(255) * 65519;

// The EXIF block and colour profile of a bitmap FreeImage loaded (the header alone will do).
TImageMetadata ReadImageMetadata(FIBITMAP* dib);

// The chroma sampling of a JPEG file's frame (the file's bytes, read up to the frame header),
// turned with the picture when turnsAside (EXIF orientations 5 to 8 stand the picture upright by a
// quarter turn). 4:4:4 when the frame cannot be found, has no three components, its two colour
// components are sampled differently, or its brightness takes other than 1, 2 or 4 samples across
// and down to a colour sample or more than 8 in all (more than a JPEG writer takes).
TChromaSampling JpegChromaSampling(std::string_view jpeg, bool turnsAside = false);

// exif made to describe the saved picture of width x height pixels, which stands upright and
// carries no thumbnail of its own:
// - the orientation of the first image (IFD0) becomes 1 (rows top to bottom, columns left to right);
// - the pixel dimensions of the EXIF directory (PixelXDimension, PixelYDimension) and the first
//   image's ImageWidth and ImageLength, where present, become width and height (a SHORT that
//   cannot hold the number becomes a LONG);
// - the thumbnail goes: the link to the second image (IFD1) is cut; its directory, values and
//   JPEG or strip data are cut off the block when nothing the rest refers to lies behind their
//   start (cameras put them last), and overwritten with zero bytes otherwise.
// Everything else stays byte for byte where it was, so offsets inside maker notes stay valid. A
// value that is missing, of an unexpected type or count, or lies outside the block is left alone;
// a block that is no TIFF structure comes back unchanged.
std::string ExifForSavedPicture(std::string exif, uint32_t width, uint32_t height);

// exif (an EXIF block made by ExifForSavedPicture) laid out anew without the thumbnail and the
// maker notes, whose offsets into the block no new layout could keep: the first image's directory
// (without offsets to image data), the EXIF, GPS and interoperability directories, each followed by
// its longer values. Entries whose values lie outside the block or are of an unknown type go too.
// Empty when exif is no TIFF structure whose first directory can be read.
std::string CompactExif(const std::string& exif);

// Attaches to dib what a file of the FreeImage format can carry: the colour profile for JPEG,
// PNG and TIFF, the EXIF block (made to suit dib by ExifForSavedPicture) for JPEG. Other formats
// get nothing.
void AttachImageMetadata(const TImageMetadata& metadata, FIBITMAP* dib, int format);

// png, a PNG file's bytes, with the EXIF block (FreeImage's form: "Exif", two zero bytes, the
// TIFF structure) in an eXIf chunk right after the header chunk, as PNG 1.5 places it; png as it
// was when the block is empty or too short to hold a TIFF header, or png has no header chunk.
std::string WithPngExif(std::string png, std::string_view exif);

// Removes what AttachImageMetadata attached.
void DetachImageMetadata(FIBITMAP* dib);
