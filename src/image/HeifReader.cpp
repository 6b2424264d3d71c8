/*
 * Opens a HEIF container with libheif and delivers the primary picture's metadata and its pixels
 * as a FreeImage bitmap. The THeifPicture constructor reads the container through the
 * THeifFdReader callbacks, which fetch bytes from a TFreeImageFdReader, and keeps the picture's
 * handle and size or notes a fault. Metadata and Decode work from that handle later. The
 * descriptor must stay open while the picture is in use, because libheif has the object as its
 * data source.
 */
#include "image/HeifReader.h"

#include <FreeImage.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "image/FreeImageFdReader.h"
#include "image/HevcDecoder.h"
#include "image/ReaderGuards.h"
#include "platform/core/Files.h"

// The callbacks libheif reads the file with; picture is the THeifPicture that the constructor
// passes along. Read and Seek return 0 when they worked and 1 when they did not.
struct THeifFdReader {
  static int64_t Position(void* picture) { return static_cast<THeifPicture*>(picture)->FPosition; }

  // libheif reads box contents (a colour profile, EXIF) a byte per call: through the reader's
  // buffer, not a system call each.
  static int Read(void* data, size_t size, void* picture) {
    auto* p = static_cast<THeifPicture*>(picture);
    // A read is served whole or not at all: at position 990 of 1000 bytes, 10 bytes pass and 11
    // are refused. Testing the position first keeps the subtraction from wrapping.
    if (p->FPosition < 0 || uint64_t(p->FPosition) > p->FSize || size > p->FSize - uint64_t(p->FPosition))
      return 1;
    FreeImageIO* io = p->FReader->IO();
    const fi_handle handle = p->FReader->Handle();
    // libheif's seeks change only FPosition, so the reader is brought to it before each read.
    if (io->seek_proc(handle, long(p->FPosition), SEEK_SET) != 0) return 1;
    for (size_t done = 0; done < size;) {
      // The callback counts in unsigned, so a larger size_t is split into pieces of at most 1 GiB
      // instead of being truncated.
      const unsigned count = unsigned(std::min<size_t>(size - done, size_t(1) << 30));
      if (io->read_proc(static_cast<char*>(data) + done, 1, count, handle) != count) return 1;
      done += count;
    }
    // Moved only after the last piece arrived; a failed read leaves the position where it was.
    p->FPosition += int64_t(size);
    return 0;
  }

  static int Seek(int64_t position, void* picture) {
    auto* p = static_cast<THeifPicture*>(picture);
    if (position < 0 || uint64_t(position) > p->FSize) return 1;
    p->FPosition = position;
    return 0;
  }

  static heif_reader_grow_status WaitForFileSize(int64_t target, void* picture) {
    const auto* p = static_cast<THeifPicture*>(picture);
    // The whole file is there from the start, so the answer needs no waiting: any target up to and
    // including FSize is reached.
    return target >= 0 && uint64_t(target) <= p->FSize ? heif_reader_grow_status_size_reached
                                                       : heif_reader_grow_status_size_beyond_eof;
  }

  static const heif_reader* Api() {
    static const heif_reader api{1, Position, Read, Seek, WaitForFileSize};
    return &api;
  }
};

namespace {

std::string Reason(const heif_error& error) {
  return error.message && *error.message ? error.message : "the decoder gave no reason";
}

// The AV1 decoder to use: libaom's, which decodes in the calling thread (dav1d starts a pool of
// threads); nothing (libheif's choice) when it is not there.
const char* Av1DecoderId() {
  const heif_decoder_descriptor* decoders[8];
  const int count = heif_get_decoder_descriptors(heif_compression_AV1, decoders, 8);
  for (int i = 0; i < count; ++i) {
    const char* id = heif_decoder_descriptor_get_id_name(decoders[i]);
    if (id && std::strcmp(id, "aom") == 0) return id;
  }
  return nullptr;
}

// True when a box at the top level of the file (size 0: up to its end) runs past its size bytes.
bool BoxesRunPastEnd(int fd, uint64_t size) {
  // Bounds the walk through a file of many tiny boxes; when the limit is reached, the answer is
  // false.
  constexpr int kMaxBoxes = 4096;
  uint64_t at = 0;
  for (int boxes = 0; boxes < kMaxBoxes && at < size; ++boxes) {
    unsigned char header[16];
    // Fewer than 8 bytes after the last box cannot hold another header, which counts as cut off.
    if (size - at < 8 || !ReadAllAt(fd, header, 8, off_t(at))) return true;
    uint64_t length =
        uint64_t(header[0]) << 24 | uint64_t(header[1]) << 16 | uint64_t(header[2]) << 8 | header[3];
    if (length == 1) {  // a 64-bit size follows the type
      if (size - at < 16 || !ReadAllAt(fd, header + 8, 8, off_t(at + 8))) return true;
      length = 0;
      for (int i = 8; i < 16; ++i) length = length << 8 | header[i];
    }
    if (length == 0) return false;
    // At offset 900 of 1000 bytes, a length of 200 gives true, while 100 leads exactly to the end
    // and gives false. A length below 8 could not even cover its own header: that is malformed
    // rather than cut off, so the walk stops with false.
    if (length < 8 || length > size - at) return length > size - at;
    at += length;
  }
  return false;
}

struct THeifImageRelease {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct THeifOptionsFree {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

}  // namespace

bool IsHeifContent(std::string_view head) {
  if (head.size() < 12) return false;
  PrepareHeifReader();
  return heif_check_filetype(reinterpret_cast<const uint8_t*>(head.data()),
                             int(std::min<size_t>(head.size(), 64))) == heif_filetype_yes_supported;
}

void PrepareHeifReader() {
  static std::once_flag once;
  std::call_once(once, [] {
    heif_init(nullptr);
    RegisterHevcDecoder();
    Av1DecoderId();  // the decoder list is built here, outside any filter
  });
}

THeifPicture::THeifPicture(int fd, uint64_t size)
    : FSize(size), FReader(std::make_unique<TFreeImageFdReader>(fd, size)) {
  PrepareHeifReader();
  FContext = heif_context_alloc();
  if (!FContext) {
    FFault = "the decoder could not be started";
    return;
  }
  // Tiles of a grid are decoded one after the other in this thread.
  heif_context_set_max_decoding_threads(FContext, 0);
  // libheif keeps this pointer for its callbacks, so the object must stay at its address for as
  // long as the context lives; copying is deleted for the same reason.
  heif_error error = heif_context_read_from_reader(FContext, THeifFdReader::Api(), this, nullptr);
  // Asked only when the container was read, so error still holds the first failure below.
  if (error.code == heif_error_Ok) error = heif_context_get_primary_image_handle(FContext, &FHandle);
  if (error.code != heif_error_Ok) {
    FFault = Reason(error);
    // Either sign is enough: libheif's own subcode, or a top-level box that reaches past the end
    // when libheif gave another reason.
    FEndedEarly = error.subcode == heif_suberror_End_of_data || BoxesRunPastEnd(fd, size);
    return;
  }
  const int w = heif_image_handle_get_width(FHandle), h = heif_image_handle_get_height(FHandle);
  if (w <= 0 || h <= 0) {
    FFault = "it declares no picture size";
    return;
  }
  FWidth = uint32_t(w);
  FHeight = uint32_t(h);
}

THeifPicture::~THeifPicture() {
  // Both pointers can be null here, as a constructor that fails early still leaves a complete
  // object.
  if (FHandle) heif_image_handle_release(FHandle);
  if (FContext) heif_context_free(FContext);
}

TImageMetadata THeifPicture::Metadata() const {
  TImageMetadata metadata;
  if (!FHandle) return metadata;
  heif_item_id id;
  // Asks for one ID only, and checks the block's size before allocating memory for it.
  if (heif_image_handle_get_list_of_metadata_block_IDs(FHandle, "Exif", &id, 1) == 1 &&
      heif_image_handle_get_metadata_size(FHandle, id) <= kMaxExifBytes) {
    // Four bytes give where the TIFF structure starts after them.
    std::string block(heif_image_handle_get_metadata_size(FHandle, id), '\0');
    if (block.size() > 4 && heif_image_handle_get_metadata(FHandle, id, block.data()).code == heif_error_Ok) {
      // A block beginning 00 00 00 06 gives 4 + 6 = 10, which skips an "Exif" mark and its two
      // zero bytes. The sum is made in 64 bits, so a huge offset cannot wrap round and pass the
      // test below.
      const uint64_t start = 4 + (uint64_t(uint8_t(block[0])) << 24 | uint64_t(uint8_t(block[1])) << 16 |
                                  uint64_t(uint8_t(block[2])) << 8 | uint8_t(block[3]));
      if (start < block.size()) {
        const std::string_view tiff = std::string_view(block).substr(size_t(start));
        // The six bytes put in front count towards the limit as well. Their explicit length keeps
        // the two zeros, at which a plain C string would end.
        if (ExifBlockIsSound(tiff) && tiff.size() + 6 <= kMaxExifBytes)
          metadata.Exif = std::string("Exif\0\0", 6) + std::string(tiff);
      }
    }
  }
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(FHandle);
  // Only these two types carry an ICC profile as raw bytes; other colour descriptions leave
  // IccProfile empty.
  if ((type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) &&
      heif_image_handle_get_raw_color_profile_size(FHandle) <= kMaxIccProfileBytes) {
    std::string profile(heif_image_handle_get_raw_color_profile_size(FHandle), '\0');
    if (!profile.empty() &&
        heif_image_handle_get_raw_color_profile(FHandle, profile.data()).code == heif_error_Ok)
      metadata.IccProfile = std::move(profile);
  }
  return metadata;
}

FIBITMAP* THeifPicture::Decode(std::string& fault, bool& endedEarly) const {
  endedEarly = false;
  if (!FHandle) {
    fault = FFault;
    return nullptr;
  }
  std::unique_ptr<heif_decoding_options, THeifOptionsFree> options(heif_decoding_options_alloc());
  if (!options) {
    fault = "the decoder could not be started";
    return nullptr;
  }
  // The copy loop below relies on one byte per channel.
  options->convert_hdr_to_8bit = 1;
  // libheif takes the named decoder for AV1 pictures only and its own choice for the others.
  options->decoder_id = Av1DecoderId();
  const bool alpha = heif_image_handle_has_alpha_channel(FHandle) != 0;
  heif_image* decoded = nullptr;
  const heif_error error =
      heif_decode_image(FHandle, &decoded, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
  // Owned before the error is looked at, so every return from here on releases it.
  std::unique_ptr<heif_image, THeifImageRelease> image(decoded);
  if (error.code != heif_error_Ok || !image) {
    fault = Reason(error);
    endedEarly = error.subcode == heif_suberror_End_of_data;
    return nullptr;
  }
  // The size after the container's transforms. For a declared 4000 x 3000, a result of 3000 x 4000
  // passes the test below; 4000 x 3001 fails by its area and 5000 x 100 by its longer side.
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const uint8_t* rows = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  // A crop makes the picture smaller than declared; anything larger was not checked against the limits.
  if (!rows || w <= 0 || h <= 0 || uint32_t(std::max(w, h)) > std::max(FWidth, FHeight) ||
      uint64_t(w) * uint64_t(h) > uint64_t(FWidth) * FHeight) {
    fault = "its pixels do not match the size it declares";
    return nullptr;
  }
  FIBITMAP* dib = FreeImage_Allocate(w, h, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
  if (!dib) {
    fault = "not enough memory";
    return nullptr;
  }
  // Must agree with the chroma requested from libheif: four bytes per pixel for RGBA, three for
  // RGB.
  const int channels = alpha ? 4 : 3;
  for (int y = 0; y < h; ++y) {
    // Rows may be padded, so each start is computed from the stride and not from the width.
    const uint8_t* src = rows + size_t(y) * size_t(stride);
    BYTE* dst = FreeImage_GetScanLine(dib, h - 1 - y);
    for (int x = 0; x < w; ++x, src += channels, dst += 4) {
      // libheif delivers red, green, blue; the FI_RGBA offsets put each where FreeImage expects it
      // on this platform.
      dst[FI_RGBA_RED] = src[0];
      dst[FI_RGBA_GREEN] = src[1];
      dst[FI_RGBA_BLUE] = src[2];
      dst[FI_RGBA_ALPHA] = alpha ? src[3] : 0xFF;
    }
  }
  return dib;
}
