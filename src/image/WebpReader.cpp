/*
 * Gets two things from a WebP file through its descriptor: the EXIF block, found by stepping from
 * one RIFF chunk header to the next, and the pixels of the first frame, decoded by libwebp
 * straight into a FreeImage bitmap. The two functions work independently, and each gives an empty
 * or null result on failure.
 */
#include "image/WebpReader.h"

#include <FreeImage.h>
#include <webp/decode.h>
#include <webp/mux.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>

#include "image/ReaderGuards.h"
#include "platform/core/Files.h"

namespace {

uint32_t Le32(const char* b) {
  // Unsigned bytes keep values from 0x80 up from being sign-extended.
  const auto* u = reinterpret_cast<const unsigned char*>(b);
  return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

struct TMuxDelete {
  void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};
// Frees the bytes a WebPData points to, not the struct itself, which here is part of a local
// variable.
struct TWebpDataClear {
  void operator()(WebPData* data) const { WebPDataClear(data); }
};

}  // namespace

std::string WebpExifBlock(int fd, uint64_t size) {
  char header[12];
  if (size < 12 || !ReadAllAt(fd, header, 12, 0) || std::string_view(header, 4) != "RIFF" ||
      std::string_view(header + 8, 4) != "WEBP")
    return {};
  uint64_t at = 12;
  for (int chunks = 0; chunks < kMaxWebpChunks && at + 8 <= size; ++chunks) {
    char chunk[8];
    if (!ReadAllAt(fd, chunk, 8, off_t(at))) return {};
    const uint64_t length = Le32(chunk + 4);
    // The loop condition keeps at + 8 within size, so this subtraction can't wrap.
    if (length > size - at - 8) return {};
    if (std::string_view(chunk, 4) == "EXIF") {
      // With the prefix added, at most kMaxExifBytes.
      if (length > kMaxExifBytes) return {};
      std::string tiff(size_t(length), '\0');
      if (!ReadAllAt(fd, tiff.data(), tiff.size(), off_t(at + 8))) return {};
      const std::string_view prefix("Exif\0\0", 6);
      if (tiff.compare(0, prefix.size(), prefix) == 0) tiff.erase(0, prefix.size());
      if (!ExifBlockIsSound(tiff) || tiff.size() + prefix.size() > kMaxExifBytes) return {};
      return std::string(prefix) + tiff;
    }
    // Chunks are padded to an even length.
    at += 8 + length + (length & 1);
  }
  return {};
}

FIBITMAP* DecodeWebpPicture(int fd, uint64_t size) {
  char header[8];
  if (size < 8 || !ReadAllAt(fd, header, 8, 0)) return nullptr;
  std::string bytes;
  try {
    // The RIFF length leaves out the first 8 bytes, so they are added back, in 64 bits so that the
    // sum can't wrap. The file's size caps the result.
    bytes.resize(size_t(std::min<uint64_t>(size, uint64_t(Le32(header + 4)) + 8)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!ReadAllAt(fd, bytes.data(), bytes.size(), 0)) return nullptr;
  // The frame as FreeImage's loader takes it: the first, through the mux.
  const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  // With 0 the mux refers to bytes instead of copying it, so bytes must outlive mux.
  const std::unique_ptr<WebPMux, TMuxDelete> mux(WebPMuxCreate(&data, 0));
  WebPMuxFrameInfo frame{};
  if (!mux || WebPMuxGetFrame(mux.get(), 1, &frame) != WEBP_MUX_OK) return nullptr;
  // The frame's bitstream is the caller's to free, on every return below.
  const std::unique_ptr<WebPData, TWebpDataClear> frameBytes(&frame.bitstream);
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config) ||
      WebPGetFeatures(frame.bitstream.bytes, frame.bitstream.size, &config.input) != VP8_STATUS_OK)
    return nullptr;
  const int w = config.input.width, h = config.input.height;
  const bool alpha = config.input.has_alpha != 0;
  if (w <= 0 || h <= 0) return nullptr;
  FIBITMAP* dib =
      FreeImage_Allocate(w, h, alpha ? 32 : 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
  if (!dib) return nullptr;
  config.options.use_threads = 0;
  // Straight into the bitmap, whose rows lie bottom-up.
  config.options.flip = 1;
  config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
  // libwebp writes into dib's memory and WebPFreeDecBuffer leaves it alone, so dib stays valid.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = FreeImage_GetBits(dib);
  // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and a pitch of 16.
  config.output.u.RGBA.stride = int(FreeImage_GetPitch(dib));
  config.output.u.RGBA.size = size_t(FreeImage_GetPitch(dib)) * size_t(h);
  const VP8StatusCode status = WebPDecode(frame.bitstream.bytes, frame.bitstream.size, &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) {
    FreeImage_Unload(dib);
    return nullptr;
  }
  return dib;
}
