#include "document/JpegEncoder.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kExifSignature("Exif\0\0", 6);
constexpr size_t kExifChunk = 65504;  // FreeImage's chunk size for the EXIF block

// libjpeg ends a failing call through error_exit, which must not return: jump back to Encode.
struct TErrorManager {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void Fail(j_common_ptr info) {
  auto* errors = reinterpret_cast<TErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->Message);
  std::longjmp(errors->Jump, 1);
}

// The EXIF block as FreeImage writes it (only a block with the EXIF signature), made to describe
// the picture.
std::string ExifToWrite(const TImageMetadata& metadata, const TJpegPicture& picture) {
  if (std::string_view(metadata.Exif).substr(0, kExifSignature.size()) != kExifSignature) return {};
  return ExifForSavedPicture(metadata.Exif, picture.Width, picture.Height);
}

}  // namespace

std::string EncodeJpeg(const TJpegPicture& picture, const TImageMetadata& metadata, std::string* error) {
  const std::string exif = ExifToWrite(metadata, picture);
  jpeg_compress_struct info;
  TErrorManager errors;
  info.err = jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = Fail;
  struct {
    unsigned char* Bytes = nullptr;
    unsigned long Size = 0;
  } out;
  // A failure jumps back here from inside libjpeg; nothing after this point needs a destructor
  // until the encoder is finished.
  if (setjmp(errors.Jump)) {
    jpeg_destroy_compress(&info);
    std::free(out.Bytes);
    if (error) *error = errors.Message;
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &out.Bytes, &out.Size);
  info.image_width = picture.Width;
  info.image_height = picture.Height;
  info.input_components = int(picture.BytesPerPixel);
  info.in_color_space = picture.BytesPerPixel == 4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  info.density_unit = 1;  // dots per inch
  info.X_density = UINT16(0.5 + 0.0254 * picture.DotsPerMeterX);
  info.Y_density = UINT16(0.5 + 0.0254 * picture.DotsPerMeterY);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (!metadata.IccProfile.empty())
    jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(metadata.IccProfile.data()),
                           unsigned(metadata.IccProfile.size()));
  for (size_t at = 0; at < exif.size(); at += kExifChunk)
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data() + at),
                      unsigned(std::min(kExifChunk, exif.size() - at)));
  while (info.next_scanline < info.image_height) {
    JSAMPROW row;
    try {
      row = const_cast<JSAMPROW>(picture.Row(info.next_scanline));
    } catch (...) {
      // A row that cannot be made ends the encoding; the exception goes on to the caller.
      jpeg_destroy_compress(&info);
      std::free(out.Bytes);
      throw;
    }
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(out.Bytes), out.Size);
  std::free(out.Bytes);
  return bytes;
}
