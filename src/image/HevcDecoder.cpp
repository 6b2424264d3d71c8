/*
 * Offers libde265 to libheif as an HEVC decoder without threads of its own. libheif works through
 * the kPlugin table: NewDecoder creates the state, PushData feeds it the coded units, DecodeImage
 * drains it and returns a picture, and FreeDecoder ends it. Convert copies the planes, so the
 * returned image does not depend on the decoder's memory.
 */
#include "image/HevcDecoder.h"

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <cstring>
#include <memory>

namespace {

constexpr const char* kName = "libde265 HEVC decoder in the calling thread";
constexpr heif_error kSuccess{heif_error_Ok, heif_suberror_Unspecified, ""};

heif_error Fault(heif_suberror_code code, const char* message) {
  // The error holds the pointer and no copy of the text, so message must outlive it; the callers
  // here pass literals.
  return heif_error{heif_error_Decoder_plugin_error, code, message};
}

struct TDecoder {
  de265_decoder_context* Context = nullptr;
};

const char* PluginName() { return kName; }

// Above libheif's own wrapper (100), so that this one is chosen.
int Priority(heif_compression_format format) { return format == heif_compression_HEVC ? 200 : 0; }

heif_error NewDecoder(void** decoder) {
  // The nothrow form turns a lack of memory into an error code instead of an exception passing
  // through libheif.
  auto* d = new (std::nothrow) TDecoder;
  if (!d) return Fault(heif_suberror_Unspecified, "not enough memory");
  // No de265_start_worker_threads: without a thread pool libde265 decodes every slice itself.
  d->Context = de265_new_decoder();
  if (!d->Context) {
    // The state has not been handed out yet, so FreeDecoder would never see it.
    delete d;
    return Fault(heif_suberror_Unspecified, "the HEVC decoder could not be started");
  }
  *decoder = d;
  return kSuccess;
}

void FreeDecoder(void* decoder) {
  auto* d = static_cast<TDecoder*>(decoder);
  de265_free_decoder(d->Context);
  delete d;
}

// The setting is ignored; the function only fills its place in the table.
void SetStrictDecoding(void*, int) {}

// libheif hands over the parameter sets and then the picture, each unit after its 4-byte length.
heif_error PushData(void* decoder, const void* data, size_t size) {
  auto* d = static_cast<TDecoder*>(decoder);
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t at = 0;
  while (at < size) {
    // Nine bytes that start with 00 00 00 05 hold one unit of 5: at goes from 0 to 4 to 9 and the
    // loop ends. With only eight bytes, 5 exceeds the 4 left and the data counts as cut off.
    // Comparing with what is left avoids a sum that could overflow.
    if (size - at < 4) return Fault(heif_suberror_End_of_data, "a unit's length is cut off");
    const uint32_t length = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                            uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    at += 4;
    if (length > size - at) return Fault(heif_suberror_End_of_data, "a unit is longer than its data");
    if (!de265_isOK(de265_push_NAL(d->Context, bytes + at, int(length), 0, nullptr)))
      return Fault(heif_suberror_Unspecified, "the HEVC decoder refused a unit");
    at += length;
  }
  return kSuccess;
}

struct THeifImageRelease {
  void operator()(heif_image* image) const { heif_image_release(image); }
};

// The decoded planes copied into a heif_image of the same chroma and bit depths.
heif_error Convert(const de265_image* picture, heif_image** out) {
  const de265_chroma chroma = de265_get_chroma_format(picture);
  const bool mono = chroma == de265_chroma_mono;
  heif_image* created = nullptr;
  // The chroma cast holds because both libraries number monochrome, 4:2:0, 4:2:2 and 4:4:4 from 0
  // to 3.
  heif_error error = heif_image_create(de265_get_image_width(picture, 0), de265_get_image_height(picture, 0),
                                       mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                                       heif_chroma(chroma), &created);
  if (error.code != heif_error_Ok) return error;
  std::unique_ptr<heif_image, THeifImageRelease> image(created);
  const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  for (int c = 0; c < (mono ? 1 : 3); ++c) {
    // Asked per plane, since chroma planes can be smaller: in 4:2:0, a luma plane of 4000 x 3000
    // comes with chroma planes of 2000 x 1500.
    const int w = de265_get_image_width(picture, c), h = de265_get_image_height(picture, c);
    const int bits = de265_get_bits_per_pixel(picture, c);
    if (w <= 0 || h <= 0 || bits <= 0 || bits > 16)
      return Fault(heif_suberror_Invalid_image_size, "the decoded picture has no size");
    error = heif_image_add_plane(image.get(), channels[c], w, h, bits);
    if (error.code != heif_error_Ok) return error;
    int srcStride = 0, dstStride = 0;
    const uint8_t* src = de265_get_image_plane(picture, c, &srcStride);
    uint8_t* dst = heif_image_get_plane(image.get(), channels[c], &dstStride);
    if (!src || !dst) return Fault(heif_suberror_Unspecified, "the decoded picture has no pixels");
    // Samples above 8 bits take two bytes: at 10 bits and a width of 1920, a row has 1920 * 2 =
    // 3840 bytes. The strides of the two libraries may differ, hence the copy row by row.
    const size_t rowBytes = size_t(w) * size_t((bits + 7) / 8);
    for (int y = 0; y < h; ++y)
      std::memcpy(dst + size_t(y) * size_t(dstStride), src + size_t(y) * size_t(srcStride), rowBytes);
  }
  *out = image.release();
  return kSuccess;
}

heif_error DecodeImage(void* decoder, heif_image** out) {
  auto* d = static_cast<TDecoder*>(decoder);
  *out = nullptr;
  // Tells libde265 that no more data follows, so that it finishes the pending picture instead of
  // waiting for another unit.
  if (!de265_isOK(de265_flush_data(d->Context)))
    return Fault(heif_suberror_Unspecified, "the HEVC decoder refused the data");
  std::unique_ptr<heif_image, THeifImageRelease> last;
  int more = 0;
  do {
    more = 0;
    const de265_error error = de265_decode(d->Context, &more);
    // Waiting for input is no failure here, as a finished picture may still be ready to fetch.
    // Another error ends the loop, and a picture converted in an earlier round is still returned.
    if (error != DE265_OK && error != DE265_ERROR_WAITING_FOR_INPUT_DATA) break;
    if (const de265_image* picture = de265_get_next_picture(d->Context)) {
      heif_image* converted = nullptr;
      const heif_error fault = Convert(picture, &converted);
      // Comes after Convert, which reads the planes libde265 owns, and before the fault test, so
      // the picture is released on failure too.
      de265_release_next_picture(d->Context);
      if (fault.code != heif_error_Ok) return fault;
      // Replaces and releases an earlier picture, so the last one decoded is returned.
      last.reset(converted);
    }
  } while (more);
  if (!last) return Fault(heif_suberror_Unspecified, "the HEVC data holds no picture");
  *out = last.release();
  return kSuccess;
}

// The 3 is the plugin interface version, which decides the fields libheif reads. The two null
// entries are the start-up and shutdown hooks, which this decoder does not need.
const heif_decoder_plugin kPlugin{3,           PluginName,        nullptr,           nullptr,
                                  Priority,    NewDecoder,        FreeDecoder,       PushData,
                                  DecodeImage, SetStrictDecoding, "kosmara-libde265"};

}  // namespace

// libheif keeps the pointer, so the table has to last as long as the program, as a constant at
// namespace scope does.
void RegisterHevcDecoder() { heif_register_decoder_plugin(&kPlugin); }
