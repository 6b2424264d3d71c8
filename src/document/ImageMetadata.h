#pragma once
#include <cstdint>
#include <string>

struct FIBITMAP;

// What a saved picture keeps of the file it was opened from.
struct TImageMetadata {
  // The EXIF block as FreeImage keeps it for a JPEG: "Exif", two zero bytes, then a TIFF
  // structure. Empty when the file had none (FreeImage keeps the block only for JPEGs).
  std::string Exif;
  // The ICC colour profile, byte for byte; empty when the file had none.
  std::string IccProfile;
};

// The EXIF block and colour profile of a bitmap FreeImage loaded (the header alone will do).
TImageMetadata ReadImageMetadata(FIBITMAP* dib);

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

// Attaches to dib what a file of the FreeImage format can carry: the colour profile for JPEG,
// PNG and TIFF, the EXIF block (made to suit dib by ExifForSavedPicture) for JPEG. Other formats
// get nothing.
void AttachImageMetadata(const TImageMetadata& metadata, FIBITMAP* dib, int format);

// Removes what AttachImageMetadata attached.
void DetachImageMetadata(FIBITMAP* dib);
