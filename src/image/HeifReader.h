#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "image/ImageMetadata.h"

struct FIBITMAP;
class TFreeImageFdReader;
struct heif_context;
struct heif_image_handle;

// HEIF pictures (HEIC from phones, AVIF) read through libheif, which applies the file's own turns,
// mirrors and crops (irot, imir, clap) while decoding. The file's EXIF orientation is not applied:
// in HEIF the transforms of the container are the picture's orientation.

// The format code DetectImageFormat gives for a HEIF file, next to FreeImage's codes.
constexpr int kHeifImageFormat = 1000;

// True when libheif takes head (the file's first bytes, at least 12 of them) for the file-type box
// of a HEIF still picture it reads. The program tells kinds by PictureKindOf, which runs no library
// on the bytes; this is libheif's own answer, which the tests hold that table against.
bool IsHeifContent(std::string_view head);

// Starts libheif once: the decoder process calls it before its system-call filter is in place,
// so that nothing of libheif's start-up (plugins, tables) happens inside the filter.
void PrepareHeifReader();

// The primary picture of a HEIF file, read through fd with pread into a buffer (fd stays the
// caller's). The constructor reads the container only; Fault() tells whether that worked.
class THeifPicture {
 public:
  THeifPicture(int fd, uint64_t size);
  ~THeifPicture();
  THeifPicture(const THeifPicture&) = delete;
  THeifPicture& operator=(const THeifPicture&) = delete;

  // libheif's reason when the container could not be read; empty when it could.
  const std::string& Fault() const { return FFault; }
  // True when the container could not be read because the file ends before its boxes do.
  bool EndedEarly() const { return FEndedEarly; }
  // The size the container declares for the upright picture, in pixels; 0 x 0 after a fault.
  uint32_t Width() const { return FWidth; }
  uint32_t Height() const { return FHeight; }
  // The EXIF block ("Exif", two zero bytes, the TIFF structure; only when ExifBlockIsSound and of
  // at most kMaxExifBytes) and the ICC profile (of at most kMaxIccProfileBytes) of the primary
  // picture.
  TImageMetadata Metadata() const;
  // The decoded upright picture as a 32-bit FreeImage bitmap (B, G, R, A; alpha 255 for pictures
  // without transparency), samples above 8 bits cut to their high byte; no larger than the declared
  // size. Null with fault set to libheif's reason (endedEarly when the data ran out).
  FIBITMAP* Decode(std::string& fault, bool& endedEarly) const;

 private:
  uint64_t FSize;
  std::unique_ptr<TFreeImageFdReader> FReader;
  int64_t FPosition = 0;
  heif_context* FContext = nullptr;
  heif_image_handle* FHandle = nullptr;
  std::string FFault;
  bool FEndedEarly = false;
  uint32_t FWidth = 0, FHeight = 0;

  friend struct THeifFdReader;
};
