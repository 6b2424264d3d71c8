#include "image/ImageSaver.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "image/FreeImageMessages.h"
#include "image/FreeImagePictures.h"
#include "image/JpegEncoder.h"
#include "image/TiffTextTags.h"
#include "platform/core/Files.h"

namespace {

// A growing byte buffer FreeImage writes a file into, seeks included (TIFF seeks back).
class TByteSink {
 public:
  explicit TByteSink(size_t expected) { FBytes.reserve(expected); }
  std::string Take() { return std::move(FBytes); }

  static FreeImageIO Io() {
    FreeImageIO io{};
    io.write_proc = [](void* data, unsigned size, unsigned count, fi_handle handle) -> unsigned {
      auto* sink = static_cast<TByteSink*>(handle);
      const size_t n = size_t(size) * count;
      if (sink->FPosition + n > sink->FBytes.size()) sink->FBytes.resize(sink->FPosition + n);
      std::memcpy(sink->FBytes.data() + sink->FPosition, data, n);
      sink->FPosition += n;
      return count;
    };
    io.seek_proc = [](fi_handle handle, long offset, int origin) -> int {
      auto* sink = static_cast<TByteSink*>(handle);
      const long base = origin == SEEK_SET   ? 0
                        : origin == SEEK_CUR ? long(sink->FPosition)
                                             : long(sink->FBytes.size());
      if (base + offset < 0) return -1;
      sink->FPosition = size_t(base + offset);
      return 0;
    };
    io.tell_proc = [](fi_handle handle) -> long { return long(static_cast<TByteSink*>(handle)->FPosition); };
    io.read_proc = [](void*, unsigned, unsigned, fi_handle) -> unsigned { return 0; };
    return io;
  }

 private:
  std::string FBytes;
  size_t FPosition = 0;
};

// The picture's bytes in the file format, encoded in memory; empty when FreeImage refuses.
std::string Encode(FIBITMAP* dib, const TSaveFormat& format) {
  // Room for an uncompressed picture; pages that are never written cost nothing.
  TByteSink sink(size_t(FreeImage_GetPitch(dib)) * FreeImage_GetHeight(dib) + 65536);
  FreeImageIO io = TByteSink::Io();
  if (!FreeImage_SaveToHandle(FREE_IMAGE_FORMAT(format.Format), dib, &io, &sink, format.Flags)) return {};
  return sink.Take();
}

// The picture enlarged to width x height by FreeImage's box filter and written as a JPEG, one row
// at a time, so that the picture at the opened size never exists whole: the bytes are those of
// FreeImage_Rescale and FreeImage_Save. Empty with libjpeg's reason when encoding fails.
std::string EncodeJpegAtSize(FIBITMAP* picture, unsigned width, unsigned height,
                             const TImageMetadata& metadata, int quality, std::string& error,
                             TMetadataLeftOut* leftOut) {
  std::vector<unsigned> xs, ys;
  TFreeImageBitmap resized;
  FIBITMAP* source = picture;
  if (!BoxCopyIndexes(FreeImage_GetWidth(picture), width, xs) ||
      !BoxCopyIndexes(FreeImage_GetHeight(picture), height, ys)) {
    resized = RescaleBox(picture, width, height);
    if (!resized) return {};
    source = resized.get();
    BoxCopyIndexes(width, width, xs);
    BoxCopyIndexes(height, height, ys);
  }
  std::vector<uint8_t> row(size_t(width) * 3);
  unsigned built = UINT_MAX;
  TJpegPicture jpeg;
  jpeg.Width = width;
  jpeg.Height = height;
  jpeg.Quality = quality;
  jpeg.DotsPerMeterX = FreeImage_GetDotsPerMeterX(source);
  jpeg.DotsPerMeterY = FreeImage_GetDotsPerMeterY(source);
  jpeg.Row = [&](unsigned y) -> const uint8_t* {
    const unsigned line = ys[height - 1 - y];  // FreeImage counts scan lines from the bottom
    if (line != built) {
      const BYTE* src = FreeImage_GetScanLine(source, int(line));
      for (unsigned x = 0; x < width; ++x) std::memcpy(&row[3 * size_t(x)], src + 3 * size_t(xs[x]), 3);
      built = line;
    }
    return row.data();
  };
  return EncodeJpeg(jpeg, metadata, &error, leftOut);
}

// The finished picture at full size written as a JPEG row by row: each row is handed to the
// encoder as it comes (4 bytes a pixel).
std::string EncodeJpegRows(TPictureRows& picture, const TImageMetadata& metadata, int quality,
                           std::string& error, TMetadataLeftOut* leftOut) {
  TJpegPicture jpeg;
  jpeg.Quality = quality;
  jpeg.Width = picture.Width();
  jpeg.Height = picture.Height();
  jpeg.BytesPerPixel = 4;
  jpeg.Row = [&](unsigned y) { return reinterpret_cast<const uint8_t*>(picture.Row(y)); };
  return EncodeJpeg(jpeg, metadata, &error, leftOut);
}

// The finished picture at full size as a 24-bit FreeImage bitmap; none when FreeImage cannot
// allocate it.
TFreeImageBitmap RowsBitmap(TPictureRows& picture) {
  const int width = int(picture.Width()), height = int(picture.Height());
  TFreeImageBitmap dib(FreeImage_Allocate(width, height, 24));
  if (!dib) return nullptr;
  for (int y = 0; y < height; ++y) {
    const TColor32* row = picture.Row(uint32_t(y));
    BYTE* out = FreeImage_GetScanLine(dib.get(), height - 1 - y);
    for (int x = 0; x < width; ++x, out += 3) {
      out[FI_RGBA_BLUE] = BYTE(row[x]);
      out[FI_RGBA_GREEN] = BYTE(row[x] >> 8);
      out[FI_RGBA_RED] = BYTE(row[x] >> 16);
    }
  }
  return dib;
}

// The pixels a portable map's name promises, from the 24-bit picture: grey for PGM, bilevel for
// PBM; the picture itself for any other format. None when FreeImage cannot allocate.
TFreeImageBitmap InPortableKind(TFreeImageBitmap picture, int format) {
  if (format != FIF_PGM && format != FIF_PBM) return picture;
  TFreeImageBitmap grey(FreeImage_ConvertToGreyscale(picture.get()));
  if (!grey || format == FIF_PGM) return grey;
  picture.reset();
  // FreeImage's threshold gives 1 for white, and its writer stores the bits as they are, while a
  // PBM file means black by 1: the bits are inverted (the padding at a row's end left 0), and the
  // palette with them, so the bitmap shows the same picture.
  TFreeImageBitmap bilevel(FreeImage_Threshold(grey.get(), 128));
  if (!bilevel) return nullptr;
  const unsigned width = FreeImage_GetWidth(bilevel.get()), rowBytes = (width + 7) / 8;
  const BYTE lastMask = BYTE(0xFF00u >> (width % 8 == 0 ? 8 : width % 8));
  for (unsigned y = 0; y < FreeImage_GetHeight(bilevel.get()); ++y) {
    BYTE* line = FreeImage_GetScanLine(bilevel.get(), int(y));
    for (unsigned i = 0; i < rowBytes; ++i) line[i] = BYTE(~line[i]);
    line[rowBytes - 1] &= lastMask;
  }
  RGBQUAD* palette = FreeImage_GetPalette(bilevel.get());
  palette[0] = RGBQUAD{255, 255, 255, 0};
  palette[1] = RGBQUAD{0, 0, 0, 0};
  return bilevel;
}

}  // namespace

TSaveFormat SaveFormatFor(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  if (ext == ".BMP") return {FIF_BMP, 0};
  if (ext == ".PBM") return {FIF_PBM, 0};
  if (ext == ".PGM") return {FIF_PGM, 0};
  if (ext == ".PNG") return {FIF_PNG, 0};
  if (ext == ".PPM") return {FIF_PPM, 0};
  if (ext == ".TGA") return {FIF_TARGA, 0};
  if (ext == ".TIF") return {FIF_TIFF, 0};
  return {FIF_JPEG, JPEG_QUALITYSUPERB};
}

TBitmap32 ComposeForSaving(const TBitmap32& base, const TBitmap32& layer) {
  TBitmap32 picture;
  picture.SetSize(layer.Width(), layer.Height());
  const TRect all = picture.BoundsRect();
  base.DrawTo(picture, all, all);
  layer.DrawTo(picture, 0, 0);
  // Merging leaves the transparent black beneath where both pictures are fully transparent; the
  // colours stored there are mixed as on an opaque pixel instead.
  for (int y = 0; y < picture.Height(); ++y) {
    TColor32* out = picture.ScanLine(y);
    const TColor32* top = layer.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x) {
      if (AlphaComponent(out[x]) != 0) continue;
      const TColor32 under = x < base.Width() && y < base.Height() ? base.Pixel(x, y) : 0;
      out[x] = MergePixel(top[x] | 0xFF000000u, under | 0xFF000000u, layer.MasterAlpha) & 0x00FFFFFFu;
    }
  }
  return picture;
}

namespace {

// rows handed on as they are, telling progress of them about every hundredth of the picture
// (the rows are most of a save's work); stops the save when it says so.
class TProgressRows : public TPictureRows {
 public:
  TProgressRows(TPictureRows& rows, const TSaveProgress& progress)
      : FRows(rows), FProgress(progress), FStep(std::max<uint32_t>(1, rows.Height() / 100)) {}
  uint32_t Width() const override { return FRows.Width(); }
  uint32_t Height() const override { return FRows.Height(); }
  const TColor32* Row(uint32_t y) override {
    if (y % FStep == 0 && !FProgress(0.9 * y / Height())) throw ESaveCancelled();
    return FRows.Row(y);
  }

 private:
  TPictureRows& FRows;
  const TSaveProgress& FProgress;
  uint32_t FStep;
};

}  // namespace

TSaveResult SaveImageFile(const std::string& fileName, const TSaveRequest& request,
                          TMetadataLeftOut* leftOut) {
  TMetadataLeftOut left;
  PrepareFreeImage();
  const TSaveFormat format = SaveFormatFor(fileName);
  const auto refused = [&](const std::string& reason = {}, int error = 0) {
    const std::string text = "The picture could not be saved as " + QuotedPath(fileName);
    return EFileError("save", fileName, error,
                      reason.empty() ? WithFreeImageMessage(text) : text + ": " + reason + ".");
  };
  if (request.Layer.Empty()) return TSaveResult::NothingToSave;
  const auto goOn = [&](double done) {
    if (request.Progress && !request.Progress(done)) throw ESaveCancelled();
  };
  goOn(0);
  const bool jpeg = format.Format == FIF_JPEG;
  TImageMetadata metadata = request.Metadata;
  if (request.Jpeg.Sampling) metadata.ChromaSampling = *request.Jpeg.Sampling;
  std::string bytes, reason;
  TFreeImageBitmap picture;
  std::optional<TProgressRows> counted;
  if (TPictureRows* full = request.FullSize) {
    if (full->Width() != request.WidthOrig || full->Height() != request.HeightOrig)
      throw std::invalid_argument("the full-size picture is not of the opened size");
    if (request.Progress) full = &counted.emplace(*full, request.Progress);
    if (jpeg)
      bytes = EncodeJpegRows(*full, metadata, request.Jpeg.Quality, reason, &left);
    else
      picture = RowsBitmap(*full);
  } else {
    {
      TFreeImageBitmap dib32 = Bitmap32ToFreeImage(ComposeForSaving(request.Base, request.Layer));
      if (!dib32) throw refused();
      picture.reset(FreeImage_ConvertTo24Bits(dib32.get()));
    }
    if (!picture) throw refused();
    goOn(0.3);
    if (jpeg) {
      bytes = EncodeJpegAtSize(picture.get(), request.WidthOrig, request.HeightOrig, metadata,
                               request.Jpeg.Quality, reason, &left);
    } else if (FreeImage_GetWidth(picture.get()) != request.WidthOrig ||
               FreeImage_GetHeight(picture.get()) != request.HeightOrig) {
      picture = RescaleBox(picture.get(), request.WidthOrig, request.HeightOrig);
    }
  }
  if (jpeg && bytes.empty()) throw refused(reason);
  if (!jpeg) {
    goOn(0.9);
    if (picture) picture = InPortableKind(std::move(picture), format.Format);
    if (!picture) throw refused();
    AttachImageMetadata(request.Metadata, picture.get(), format.Format);
    goOn(kSaveBusy);
    bytes = Encode(picture.get(), format);
    if (bytes.empty()) {
      // An encoder may refuse metadata it cannot use (such as a colour profile it finds
      // malformed); the picture itself matters more.
      DetachImageMetadata(picture.get());
      bytes = Encode(picture.get(), format);
      left.ProfileLeftOut =
          !request.Metadata.IccProfile.empty() && (format.Format == FIF_PNG || format.Format == FIF_TIFF);
    }
    if (bytes.empty()) throw refused();
    // FreeImage's TIFF writer keeps none of the EXIF block: the camera's and the author's words go
    // into the file's first directory, where they stand in the block.
    if (format.Format == FIF_TIFF && !metadata.Exif.empty())
      bytes = WithTiffTextTags(std::move(bytes), ExifTextTags(metadata.Exif));
    // FreeImage's PNG writer keeps no EXIF block: the file gets it as a chunk of its own.
    if (format.Format == FIF_PNG && !metadata.Exif.empty())
      bytes = WithPngExif(std::move(bytes),
                          ExifForSavedPicture(metadata.Exif, request.WidthOrig, request.HeightOrig));
  }
  goOn(1);
  try {
    WriteFileAtomically(fileName, {bytes});
  } catch (const EFileError& e) {
    throw refused(std::strerror(e.Error()), e.Error());
  }
  if (leftOut) *leftOut = left;
  return TSaveResult::Saved;
}
