#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "image/ImageMetadata.h"

// JPEG encoding with libjpeg, the library FreeImage's own JPEG writer uses, set up as that writer
// is for JPEG_QUALITYSUPERB: JFIF with the resolution in dots per inch, quality 100, the chroma
// sampling of the metadata (4:4:4 unless the opened JPEG had another), then the colour profile
// (APP2 "ICC_PROFILE" markers, at most 255 of them) and the EXIF block (one APP1 segment, made to
// describe the picture by ExifForSavedPicture). A profile above kMaxJpegProfileBytes is left out; an
// EXIF block above kMaxJpegExifBytes is compacted (CompactExif) or, still too large, left out. For
// the same pixels, resolution and metadata that fits, the bytes are those of FreeImage_Save(FIF_JPEG,
// ..., JPEG_QUALITYSUPERB with the JPEG_SUBSAMPLING_ flag of the sampling). Rows are asked for one at
// a time, so a picture enlarged on the way never needs to exist whole.

struct TJpegPicture {
  unsigned Width = 0, Height = 0;
  unsigned DotsPerMeterX = 2835, DotsPerMeterY = 2835;  // FreeImage's default, 72 dpi
  // 3: a pixel is blue, green, red; 4: blue, green, red and a byte that is not used (TColor32).
  unsigned BytesPerPixel = 3;
  // libjpeg's quality, 1 to 100 (clamped); 100 is FreeImage's JPEG_QUALITYSUPERB.
  int Quality = 100;
  // Row y (0 is the top): Width pixels of BytesPerPixel bytes. The pointer must stay valid until
  // the next call. An exception it throws ends the encoding and goes on to EncodeJpeg's caller.
  std::function<const uint8_t*(unsigned y)> Row;
};

// The file's bytes; empty when libjpeg fails, with its reason in *error when error is given. What
// of the metadata the file could not carry is added to *leftOut when it is given.
std::string EncodeJpeg(const TJpegPicture& picture, const TImageMetadata& metadata,
                       std::string* error = nullptr, TMetadataLeftOut* leftOut = nullptr);
