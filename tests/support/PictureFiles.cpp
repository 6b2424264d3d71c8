/*
 * Supplies pictures for tests in three ways: the sample portrait loaded and scaled through
 * FreeImage, a computed gradient, and file bytes put together by hand. The BMP, Targa, PCX and PNG
 * helpers return headers or chunks to which a caller appends data, so a test can state sizes that
 * the data doesn't match. JpegBytes drives libjpeg directly for layouts chosen field by field.
 * FreeImage rows run bottom up, so code that copies them into a top-down picture reverses them.
 */
#include "support/PictureFiles.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/Sandbox.h"

namespace {

std::string Le(uint32_t v, int bytes) {
  std::string s;
  // Lowest byte first: 40 in four bytes is 28 00 00 00.
  for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i));
  return s;
}

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

uint32_t Crc32(const std::string& bytes) {
  // PNG's CRC starts from all ones, takes each byte lowest bit first and is complemented at the
  // end.
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

}  // namespace

std::string SamplePortraitFile() { return DataDir() + "portrait.png"; }

TFreeImageBitmap SamplePortrait() {
  TFreeImageBitmap dib(FreeImage_Load(FIF_PNG, SamplePortraitFile().c_str(), 0));
  if (!dib) throw std::runtime_error("sample portrait missing");
  return dib;
}

TFreeImageBitmap SamplePhoto(int w, int h) {
  TFreeImageBitmap src = SamplePortrait();
  TFreeImageBitmap rgb(FreeImage_ConvertTo24Bits(src.get()));
  return TFreeImageBitmap(FreeImage_Rescale(rgb.get(), w, h, FILTER_BICUBIC));
}

TBitmap32 SampleWorkingPortrait() {
  TFreeImageBitmap rgba(FreeImage_ConvertTo32Bits(SamplePortrait().get()));
  // A failed conversion is passed on as null, so one check covers both steps.
  TFreeImageBitmap scaled(rgba ? FreeImage_Rescale(rgba.get(), 1024, 768, FILTER_BILINEAR) : nullptr);
  if (!scaled) throw std::runtime_error("cannot scale the sample portrait");
  TBitmap32 b;
  b.SetSize(1024, 768);
  for (int y = 0; y < 768; ++y) {
    const BYTE* row = FreeImage_GetScanLine(scaled.get(), 767 - y);
    for (int x = 0; x < 1024; ++x)
      b.SetPixel(x, y,
                 Color32(row[4 * x + FI_RGBA_RED], row[4 * x + FI_RGBA_GREEN], row[4 * x + FI_RGBA_BLUE]));
  }
  return b;
}

TFreeImageBitmap Gradient(int w, int h) {
  TFreeImageBitmap dib(FreeImage_Allocate(w, h, 24));
  for (int y = 0; y < h; ++y) {
    BYTE* line = FreeImage_GetScanLine(dib.get(), y);
    for (int x = 0; x < w; ++x) {
      // The casts wrap at 256, so the ramps repeat in larger pictures: x = 300 gives 44. Row 0 is
      // the bottom row here.
      line[3 * x + FI_RGBA_BLUE] = BYTE(x);
      line[3 * x + FI_RGBA_GREEN] = BYTE(y);
      line[3 * x + FI_RGBA_RED] = BYTE(x + y);
    }
  }
  return dib;
}

std::string SavePicture(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, const std::string& path, int flags) {
  if (!dib || !FreeImage_Save(fif, dib, path.c_str(), flags)) throw std::runtime_error("cannot save " + path);
  return path;
}

std::string FileBytes(const std::string& path) {
  // A file that cannot be opened yields an empty string, not an exception; callers have to check.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Targa15Bytes() {
  // Each pixel is a little-endian word with five bits per channel, red highest: E0 03 is 0x03E0,
  // all green bits set.
  const unsigned char pixels[8] = {0xE0, 0x03, 0x1F, 0x00,   // bottom row: green, blue
                                   0x00, 0x7C, 0xFF, 0x7F};  // top row: red, white
  return TargaHeader(2, 2, 2, 15) + std::string(reinterpret_cast<const char*>(pixels), 8);
}

std::string BmpHeader(int32_t w, int32_t h, uint16_t bpp, uint32_t compression, uint32_t colours) {
  // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) /
  // 32 * 4 = 12 bytes.
  const uint32_t rowBytes = (uint32_t(w) * bpp + 31) / 32 * 4;
  // A negative height marks rows stored top down; the size needs its magnitude, while the header
  // below keeps the sign.
  const uint32_t imageBytes = rowBytes * uint32_t(h < 0 ? -h : h);
  // The two headers take 14 + 40 bytes, and each palette colour four.
  const uint32_t pixelsAt = 54 + 4 * colours;
  return "BM" + Le(pixelsAt + imageBytes, 4) + Le(0, 4) + Le(pixelsAt, 4) +             // file header
         Le(40, 4) + Le(uint32_t(w), 4) + Le(uint32_t(h), 4) + Le(1, 2) + Le(bpp, 2) +  // info header
         Le(compression, 4) + Le(imageBytes, 4) + Le(2835, 4) + Le(2835, 4) + Le(colours, 4) + Le(0, 4);
}

std::string TargaHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t depth) {
  // These are 18 bytes. The last, the descriptor, is 0, which puts the first stored row at the
  // bottom.
  return std::string("\0\0", 2) + char(type) + std::string(9, '\0') + Le(w, 2) + Le(h, 2) + char(depth) +
         char(0);
}

std::string PcxHeader(uint16_t w, uint16_t h) {
  std::string header(128, '\0');
  header[0] = 0x0A;  // ZSoft
  header[1] = 5;     // version 3.0 and later
  header[2] = 1;     // run-length
  header[3] = 8;     // bits per pixel and plane
  // PCX stores the last column and row, not the size: a width of 10 is written as 9. The first
  // column and row stay 0 from the fill.
  header.replace(8, 4, Le(w - 1u, 2) + Le(h - 1u, 2));
  header[65] = 1;  // planes
  // Bytes per line must be even, so a width of 5 gives 6.
  header.replace(66, 2, Le((w + 1u) / 2 * 2, 2));
  header.replace(68, 2, Le(1, 2));  // palette of colours
  return header;
}

std::string PngChunk(const std::string& type, const std::string& data) {
  // The length counts the data alone, while the CRC covers the type as well.
  return Be32(uint32_t(data.size())) + type + data + Be32(Crc32(type + data));
}

std::string PngStart(uint32_t w, uint32_t h) {
  // 8 bits per sample, colour type 2 (RGB), deflate, adaptive filters, no interlace.
  return "\x89PNG\r\n\x1A\n" + PngChunk("IHDR", Be32(w) + Be32(h) + std::string("\x08\x02\x00\x00\x00", 5));
}

std::string JpegBytes(FIBITMAP* dib, const TJpegLayout& layout) {
  const unsigned w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
  // The copy loop below reads three bytes per pixel, whatever the output layout.
  if (FreeImage_GetBPP(dib) != 24) throw std::runtime_error("JpegBytes wants a 24-bit bitmap");
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);  // the default handler ends the test program on an error
  jpeg_create_compress(&info);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  // With bytes null, libjpeg allocates the buffer and enlarges it as needed; the caller must free
  // it.
  jpeg_mem_dest(&info, &bytes, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = layout.Components;
  info.in_color_space = layout.Components == 1   ? JCS_GRAYSCALE
                        : layout.Components == 4 ? JCS_CMYK
                                                 : JCS_EXT_BGR;
  // The defaults depend on in_color_space, so that is set first, and they would overwrite the
  // settings made below.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, layout.Quality, TRUE);
  // This resets the components' sampling factors, so it has to come before they are set.
  if (layout.StoredAsRgb) jpeg_set_colorspace(&info, JCS_RGB);
  if (layout.Components == 3) {
    // The other two components keep the default 1 x 1, so luma factors of 2 x 2 give 4:2:0 in
    // YCbCr.
    info.comp_info[0].h_samp_factor = layout.LumaH;
    info.comp_info[0].v_samp_factor = layout.LumaV;
  }
  info.restart_in_rows = int(layout.RestartRows);
  // The scan script is built from the components and colour space, so both must be final by now.
  if (layout.Progressive) jpeg_simple_progression(&info);
  if (layout.Components == 4) info.write_Adobe_marker = TRUE;
  jpeg_start_compress(&info, TRUE);
  std::string row(size_t(w) * layout.Components, '\0');
  while (info.next_scanline < h) {
    // JPEG rows go in from the top. jpeg_write_scanlines advances next_scanline, which moves this
    // loop on.
    const BYTE* src = FreeImage_GetScanLine(dib, h - 1 - info.next_scanline);
    for (unsigned x = 0; x < w; ++x) {
      const int b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
      char* out = &row[size_t(x) * layout.Components];
      if (layout.Components == 1) {
        out[0] = char((r + g + b) / 3);
      } else if (layout.Components == 4) {
        // For r = 200, g = 100, b = 50, k is 55 and the stored bytes are 255, 155, 105 and 200.
        const int k = 255 - std::max({r, g, b});
        // Adobe's CMYK is stored inverted: 255 - C and so on, where C = 255 - R - K.
        out[0] = char(r + k);
        out[1] = char(g + k);
        out[2] = char(b + k);
        out[3] = char(255 - k);
      } else {
        out[0] = char(b);
        out[1] = char(g);
        out[2] = char(r);
      }
    }
    JSAMPROW line = reinterpret_cast<JSAMPROW>(row.data());
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Finishing has set bytes and size to the final buffer. Destroying info doesn't release that
  // buffer, so it is copied and then freed here.
  std::string result(reinterpret_cast<const char*>(bytes), size);
  std::free(bytes);
  return result;
}
