// Writes the seed corpus of image_fuzz: a 3 x 2 picture (an icon of 16 x 16) in every format the open dialog
// offers, in the variants the decoders take different paths for, and the damaged headers the loader
// guards against (EXIF blocks, icon bitmap sizes, PNM sizes, scan counts), each file behind the byte that
// picks its extension (tests/fuzz/ImageFuzzInput.h).
//
//   kosmara-image-corpus <folder>       e.g. kosmara-image-corpus tests/fuzz/corpus/image
#include <FreeImage.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/ImageFuzzInput.h"
#include "support/ExifJpeg.h"

namespace {

std::string Le16(unsigned v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// 3 x 2, 24 bits, six distinct colours.
FIBITMAP* Picture() {
  static const BYTE kColours[2][3][3] = {{{0, 0, 255}, {0, 255, 0}, {255, 0, 0}},
                                         {{255, 255, 255}, {40, 80, 120}, {0, 0, 0}}};
  FIBITMAP* dib = FreeImage_Allocate(3, 2, 24);
  for (unsigned y = 0; y < 2; ++y) {
    BYTE* line = FreeImage_GetScanLine(dib, y);
    for (unsigned x = 0; x < 3; ++x)
      for (unsigned c = 0; c < 3; ++c) line[3 * x + c] = kColours[y][x][c];
  }
  return dib;
}

FIBITMAP* WithAlpha(FIBITMAP* rgb) {
  FIBITMAP* dib = FreeImage_ConvertTo32Bits(rgb);
  for (unsigned y = 0; y < 2; ++y)
    for (unsigned x = 0; x < 3; ++x) FreeImage_GetScanLine(dib, y)[4 * x + 3] = BYTE(40 * (x + 3 * y));
  return dib;
}

// The 128-byte header of a run-length PCX of 3 x 2 pixels of bits per pixel and plane.
std::string PcxHeader(int bits, int planes, int lineBytes) {
  std::string header(128, '\0');
  header[0] = 0x0A;
  header[1] = 5;
  header[2] = 1;
  header[3] = char(bits);
  header.replace(8, 4, Le16(2) + Le16(1));  // last column and row
  header[65] = char(planes);
  header.replace(66, 2, Le16(lineBytes));
  header.replace(68, 2, Le16(1));
  return header;
}

// 8 bits in one plane with the 256-colour palette at the end; the second row is one run.
std::string PcxPalette() {
  std::string palette;
  for (int i = 0; i < 256; ++i) palette += {char(i), char(255 - i), char(i / 2)};
  return PcxHeader(8, 1, 4) + std::string("\x01\x02\xC1\xC3\x00", 5) + "\xC4\x07" + "\x0C" + palette;
}

// 24 bits as three planes of 8: every row holds its red, green and blue lines.
std::string PcxRgb() {
  std::string rows;
  for (int y = 0; y < 2; ++y)
    for (int plane = 0; plane < 3; ++plane) rows += {char(10 * plane + y), char(0x40), char(0x80), '\0'};
  return PcxHeader(8, 3, 4) + rows;
}

// 8 bits, run-length, two colours (FreeImage does not read its own run-length BMPs back): the
// bottom row one run, the top row absolute, then the end-of-bitmap code.
std::string BmpRunLength() {
  const std::string palette("\x10\x20\x30\x00\x40\x50\x60\x00", 8);
  const std::string rows("\x03\x01\x00\x00\x00\x03\x00\x01\x00\x00\x00\x01", 12);
  const uint32_t pixelsAt = 14 + 40 + uint32_t(palette.size());
  return "BM" + Le32(pixelsAt + uint32_t(rows.size())) + Le32(0) + Le32(pixelsAt) +  // file header
         Le32(40) + Le32(3) + Le32(2) + Le16(1) + Le16(8) + Le32(1) + Le32(uint32_t(rows.size())) +
         Le32(2835) + Le32(2835) + Le32(2) + Le32(0) + palette + rows;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// EXIF blocks for a JPEG: a sound one with the EXIF, GPS and interoperability directories and a
// thumbnail, and the damaged kinds the loader cuts out.
struct TExifSeed {
  const char* Name;
  std::string Tiff;
};

std::vector<TExifSeed> ExifSeeds() {
  // IFD0 (8-50): orientation and the EXIF and GPS pointers, IFD1 next; EXIF (50-68) pointing at
  // the interoperability directory (68-86); GPS (86-104); IFD1 (104-134) naming a 4-byte thumbnail.
  const std::string interop = ExifTiff({{0x0001, 2, 4, 0x00383952}}).substr(8);
  const std::string gps = ExifTiff({{0x0000, 1, 4, 0x00000202}}).substr(8);
  const std::string sound =
      ExifTiff({{0x0112, 3, 1, 6}, {0x8769, 4, 1, 50}, {0x8825, 4, 1, 86}}, 104,
               ExifTiff({{0xA005, 4, 1, 68}}).substr(8) + interop + gps +
                   ExifTiff({{0x0201, 4, 1, 134}, {0x0202, 4, 1, 4}}).substr(8) + "\xFF\xD8\xFF\xD9");
  return {
      {"jpeg-exif", sound},
      {"jpeg-exif-cut-after-tiff-header", sound.substr(0, 8)},
      {"jpeg-exif-cut-in-half", sound.substr(0, sound.size() / 2)},
      {"jpeg-exif-claiming-300-entries", ExifTiff({{0x0112, 3, 1, 6}}, 0, {}, 300)},
      {"jpeg-exif-next-loop", ExifTiff({{0x0112, 3, 1, 6}}, 8)},
      {"jpeg-exif-sub-directory-loop", ExifTiff({{0x8769, 4, 1, 8}})},
  };
}

// The icon's first bitmap header given another width and height.
std::string IconSized(std::string icon, int32_t width, int32_t height) {
  const size_t infoAt = uint8_t(icon[18]) | uint8_t(icon[19]) << 8;
  icon.replace(infoAt + 4, 8, Le32(uint32_t(width)) + Le32(uint32_t(height)));
  return icon;
}

bool Keep(const std::string& folder, const std::string& name, const std::string& extension,
          const std::string& file) {
  std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
  out << ImageFuzzInput(extension, file);
  return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  FreeImage_Initialise();
  FIBITMAP* rgb = Picture();
  FIBITMAP* grey = FreeImage_ConvertToGreyscale(rgb);
  FIBITMAP* mono = FreeImage_Threshold(rgb, 100);
  FIBITMAP* palette = FreeImage_ColorQuantizeEx(rgb, FIQ_NNQUANT, 16);
  FIBITMAP* alpha = WithAlpha(rgb);
  // FreeImage writes no icon smaller than 16 x 16.
  FIBITMAP* icon = FreeImage_Rescale(alpha, 16, 16, FILTER_BOX);
  const struct {
    const char* Name;
    FIBITMAP* Dib;
    FREE_IMAGE_FORMAT Format;
    int Flags;
    const char* Extension;
  } saved[] = {
      {"bmp-24", rgb, FIF_BMP, 0, ".bmp"},
      {"bmp-8", palette, FIF_BMP, 0, ".bmp"},
      {"bmp-1", mono, FIF_BMP, 0, ".bmp"},
      {"ico-32", icon, FIF_ICO, 0, ".ico"},
      {"jpeg", rgb, FIF_JPEG, JPEG_QUALITYNORMAL, ".jpg"},
      {"jpeg-grey-progressive", grey, FIF_JPEG, JPEG_PROGRESSIVE, ".jpeg"},
      {"pbm-ascii", mono, FIF_PBM, PNM_SAVE_ASCII, ".pbm"},
      {"pbm-raw", mono, FIF_PBMRAW, 0, ".pbm"},
      {"pgm-ascii", grey, FIF_PGM, PNM_SAVE_ASCII, ".pgm"},
      {"pgm-raw", grey, FIF_PGMRAW, 0, ".pgm"},
      {"png-24", rgb, FIF_PNG, 0, ".png"},
      {"png-32", alpha, FIF_PNG, 0, ".png"},
      {"png-8", palette, FIF_PNG, 0, ".png"},
      {"ppm-ascii", rgb, FIF_PPM, PNM_SAVE_ASCII, ".ppm"},
      {"ppm-raw", rgb, FIF_PPMRAW, 0, ".ppm"},
      {"tga-24", rgb, FIF_TARGA, 0, ".tga"},
      {"tga-32-rle", alpha, FIF_TARGA, TARGA_SAVE_RLE, ".tga"},
      {"tga-8-rle", palette, FIF_TARGA, TARGA_SAVE_RLE, ".tga"},
      {"tiff-24", rgb, FIF_TIFF, TIFF_NONE, ".tif"},
      {"tiff-8-packbits", palette, FIF_TIFF, TIFF_PACKBITS, ".tif"},
      {"tiff-32-lzw", alpha, FIF_TIFF, TIFF_LZW, ".tif"},
  };
  const std::string scratch = folder + "/scratch.tmp";
  int failed = 0;
  for (const auto& s : saved) {
    const bool ok = FreeImage_Save(s.Format, s.Dib, scratch.c_str(), s.Flags) &&
                    Keep(folder, s.Name, s.Extension, FileBytes(scratch));
    if (!ok) {
      std::fprintf(stderr, "cannot write %s\n", s.Name);
      ++failed;
    }
  }
  std::remove(scratch.c_str());
  // FreeImage writes no PCX and no run-length BMP that it reads.
  if (!Keep(folder, "pcx-8", ".pcx", PcxPalette()) || !Keep(folder, "pcx-24-planes", ".pcx", PcxRgb()) ||
      !Keep(folder, "bmp-8-rle", ".bmp", BmpRunLength())) {
    std::fprintf(stderr, "cannot write the files built by hand\n");
    ++failed;
  }
  // Damaged headers, from the files FreeImage writes.
  const bool jpegOk = FreeImage_Save(FIF_JPEG, rgb, scratch.c_str(), JPEG_QUALITYNORMAL);
  const std::string jpeg = FileBytes(scratch);
  const bool progressiveOk = FreeImage_Save(FIF_JPEG, grey, scratch.c_str(), JPEG_PROGRESSIVE);
  const std::string progressive = FileBytes(scratch);
  const bool iconOk = FreeImage_Save(FIF_ICO, icon, scratch.c_str(), 0);
  const std::string iconFile = FileBytes(scratch);
  std::remove(scratch.c_str());
  bool ok = jpegOk && progressiveOk && iconOk;
  for (const TExifSeed& e : ExifSeeds()) ok = ok && Keep(folder, e.Name, ".jpg", WithExifBlock(jpeg, e.Tiff));
  // Wider than the working size: decoded row by row and reduced on the way, whole and cut off in its data.
  FIBITMAP* wide = FreeImage_Rescale(rgb, 1100, 40, FILTER_BILINEAR);
  const bool wideOk = wide && FreeImage_Save(FIF_JPEG, wide, scratch.c_str(), JPEG_QUALITYNORMAL);
  const std::string wideJpeg = FileBytes(scratch);
  if (wide) FreeImage_Unload(wide);
  std::remove(scratch.c_str());
  ok = ok && wideOk && Keep(folder, "jpeg-1100x40", ".jpg", wideJpeg) &&
       Keep(folder, "jpeg-1100x40-cut-in-data", ".jpg", wideJpeg.substr(0, wideJpeg.size() * 2 / 3));
  ok = ok && Keep(folder, "jpeg-progressive-501-scans", ".jpg", WithScans(progressive, 501)) &&
       Keep(folder, "ico-negative-width", ".ico", IconSized(iconFile, -16, 32)) &&
       Keep(folder, "ico-zero-height", ".ico", IconSized(iconFile, 16, 0)) &&
       Keep(folder, "ico-wider-than-its-entry", ".ico", IconSized(iconFile, 17, 32)) &&
       Keep(folder, "pbm-raw-width-4294967295", ".pbm", "P4\n4294967295 1\n" + std::string(8, '\x55')) &&
       Keep(folder, "pgm-ascii-height-4294967295", ".pgm", "P2\n1 4294967295\n255\n1 2 3\n") &&
       Keep(folder, "ppm-raw-largest-value-0", ".ppm", "P6 1 1 0\n" + std::string(3, '\x01'));
  if (!ok) {
    std::fprintf(stderr, "cannot write the damaged headers\n");
    ++failed;
  }
  for (FIBITMAP* dib : {rgb, grey, mono, palette, alpha, icon}) FreeImage_Unload(dib);
  FreeImage_DeInitialise();
  return failed == 0 ? 0 : 1;
}
