#include "image/JpegEncoder.h"

#include <algorithm>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kExifSignature("Exif\0\0", 6);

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

// libjpeg's output appended to a string a buffer at a time (libjpeg's own memory destination
// cannot be freed safely once encoding stops halfway).
struct TStringDestination {
  jpeg_destination_mgr Manager;
  std::string Bytes;
  JOCTET Buffer[65536];

  TStringDestination() {
    Manager.init_destination = [](j_compress_ptr info) { Reset(info); };
    Manager.empty_output_buffer = [](j_compress_ptr info) -> boolean {
      Append(info, sizeof Buffer);
      Reset(info);
      return TRUE;
    };
    Manager.term_destination = [](j_compress_ptr info) {
      Append(info, sizeof Buffer - info->dest->free_in_buffer);
    };
  }
  static TStringDestination* Of(j_compress_ptr info) {
    return reinterpret_cast<TStringDestination*>(info->dest);
  }
  static void Reset(j_compress_ptr info) {
    info->dest->next_output_byte = Of(info)->Buffer;
    info->dest->free_in_buffer = sizeof Buffer;
  }
  // No exception may cross libjpeg: a failed allocation ends the encoding as libjpeg's own do.
  static void Append(j_compress_ptr info, size_t count) {
    try {
      Of(info)->Bytes.append(reinterpret_cast<const char*>(Of(info)->Buffer), count);
    } catch (const std::bad_alloc&) {
      ERREXIT(info, JERR_OUT_OF_MEMORY);
    }
  }
};

// The EXIF block as FreeImage writes it (only a block with the EXIF signature), made to describe
// the picture and to fit one APP1 segment: compacted when it does not, left out when it still does
// not.
std::string ExifToWrite(const TImageMetadata& metadata, const TJpegPicture& picture,
                        TMetadataLeftOut& leftOut) {
  if (std::string_view(metadata.Exif).substr(0, kExifSignature.size()) != kExifSignature) return {};
  std::string exif = ExifForSavedPicture(metadata.Exif, picture.Width, picture.Height);
  if (exif.size() <= kMaxJpegExifBytes) return exif;
  exif = CompactExif(exif);
  if (!exif.empty() && exif.size() <= kMaxJpegExifBytes) {
    leftOut.ExifTrimmed = true;
    return exif;
  }
  leftOut.ExifLeftOut = true;
  return {};
}

}  // namespace

std::string EncodeJpeg(const TJpegPicture& picture, const TImageMetadata& metadata, std::string* error,
                       TMetadataLeftOut* leftOut) {
  TMetadataLeftOut left;
  const std::string exif = ExifToWrite(metadata, picture, left);
  const bool profile = !metadata.IccProfile.empty() && metadata.IccProfile.size() <= kMaxJpegProfileBytes;
  if (!metadata.IccProfile.empty() && !profile) left.ProfileLeftOut = true;
  jpeg_compress_struct info;
  TErrorManager errors;
  info.err = jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = Fail;
  TStringDestination out;
  // A failure jumps back here from inside libjpeg; nothing after this point needs a destructor
  // until the encoder is finished.
  if (setjmp(errors.Jump)) {
    jpeg_destroy_compress(&info);
    if (error) *error = errors.Message;
    return {};
  }
  jpeg_create_compress(&info);
  info.dest = &out.Manager;
  info.image_width = picture.Width;
  info.image_height = picture.Height;
  info.input_components = int(picture.BytesPerPixel);
  info.in_color_space = picture.BytesPerPixel == 4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  info.density_unit = 1;  // dots per inch
  info.X_density = UINT16(0.5 + 0.0254 * picture.DotsPerMeterX);
  info.Y_density = UINT16(0.5 + 0.0254 * picture.DotsPerMeterY);
  jpeg_set_quality(&info, std::clamp(picture.Quality, 1, 100), TRUE);
  // Brightness at the sampling's factors, both colour components at 1 x 1.
  info.comp_info[0].h_samp_factor = metadata.ChromaSampling.Horizontal;
  info.comp_info[0].v_samp_factor = metadata.ChromaSampling.Vertical;
  for (int c = 1; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  if (profile)
    jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(metadata.IccProfile.data()),
                           unsigned(metadata.IccProfile.size()));
  if (!exif.empty())
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                      unsigned(exif.size()));
  while (info.next_scanline < info.image_height) {
    JSAMPROW row;
    try {
      row = const_cast<JSAMPROW>(picture.Row(info.next_scanline));
    } catch (...) {
      // A row that cannot be made ends the encoding; the exception goes on to the caller.
      jpeg_destroy_compress(&info);
      throw;
    }
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  if (leftOut) {
    leftOut->ExifTrimmed |= left.ExifTrimmed;
    leftOut->ExifLeftOut |= left.ExifLeftOut;
    leftOut->ProfileLeftOut |= left.ProfileLeftOut;
  }
  return std::move(out.Bytes);
}
