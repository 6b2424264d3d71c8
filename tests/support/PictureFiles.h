#pragma once
#include <FreeImage.h>

#include <cstdint>
#include <string>

#include "image/FreeImageBitmap.h"
#include "platform/core/Bitmap32.h"

// Pictures for tests: bitmaps made with FreeImage, files written through it, and files built byte
// by byte where FreeImage writes no such file (a format it only reads, or a damaged file).

// The sample portrait: data/portrait.png, a real photograph, 512 x 512.
std::string SamplePortraitFile();
// The sample portrait as FreeImage decodes it.
TFreeImageBitmap SamplePortrait();
// The sample portrait resampled to w x h (bicubic), 24 bits.
TFreeImageBitmap SamplePhoto(int w, int h);
// The sample portrait resampled to 1024 x 768 (bilinear), the working size of a landscape
// picture, as a top-down TBitmap32 with alpha 255.
TBitmap32 SampleWorkingPortrait();
// w x h, 24 bits: blue = x, green = y, red = x + y (each mod 256), rows as FreeImage counts them.
TFreeImageBitmap Gradient(int w, int h);

// The one picture writer of the tests: writes dib to path in format fif with FreeImage's save
// flags and returns path; throws when FreeImage cannot.
std::string SavePicture(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, const std::string& path, int flags = 0);
std::string FileBytes(const std::string& path);

// How JpegBytes lays out a JPEG beyond what FreeImage's writer offers.
struct TJpegLayout {
  int Quality = 90;
  bool Progressive = false;
  unsigned RestartRows = 0;  // a restart marker after every this many rows of blocks; none when 0
  int LumaH = 2, LumaV = 2;  // sampling factors of the luma (colour: 1 x 1); 2 x 2 is 4:2:0
  // 3: YCbCr; 1: grey (the mean of the colours); 4: CMYK as Adobe writes it (inverted, K 255 - max).
  int Components = 3;
  bool StoredAsRgb = false;  // three components stored as red, green, blue rather than YCbCr
};
// A JPEG file's bytes made with libjpeg from a 24-bit dib.
std::string JpegBytes(FIBITMAP* dib, const TJpegLayout& layout = {});

// A 2 x 2 Targa of 15-bit pixels, top row red and white, bottom row green and blue. FreeImage
// knows such a file only by its extension.
std::string Targa15Bytes();
// The 14-byte file header and 40-byte info header of a BMP of w x h pixels of bpp bits, its pixel
// data declared right after them and a palette of `colours` entries (4 bytes each, which the
// caller appends); compression 0 is plain, 1 run-length (8 bits).
std::string BmpHeader(int32_t w, int32_t h, uint16_t bpp, uint32_t compression = 0, uint32_t colours = 0);
// The 18-byte header of a Targa without ID and colour map: type 2 plain true colour, 10 run-length.
std::string TargaHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t depth);
// The 128-byte header of a run-length PCX of w x h 8-bit pixels in one plane (rows of an even
// number of bytes, as the format wants).
std::string PcxHeader(uint16_t w, uint16_t h);
// A PNG chunk: length, type, data and CRC.
std::string PngChunk(const std::string& type, const std::string& data);
// The signature and the IHDR chunk of a PNG of w x h 8-bit RGB pixels.
std::string PngStart(uint32_t w, uint32_t h);
