#pragma once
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

// exif with the orientation of its first image set to 1 (rows top to bottom, columns left to
// right), for a picture that was already turned upright. A block without that tag, or one too
// damaged to find it safely, comes back unchanged.
std::string ExifWithOrientationReset(std::string exif);

// Attaches to dib what a file of the FreeImage format can carry: the colour profile for JPEG,
// PNG and TIFF, the EXIF block (orientation reset) for JPEG. Other formats get nothing.
void AttachImageMetadata(const TImageMetadata& metadata, FIBITMAP* dib, int format);

// Removes what AttachImageMetadata attached.
void DetachImageMetadata(FIBITMAP* dib);
