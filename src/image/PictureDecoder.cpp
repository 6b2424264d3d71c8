/*
 * Routes picture loading through two replaceable functions, falling back to in-process decoding
 * while they are empty.
 */
#include "image/PictureDecoder.h"

#include "image/InProcessRows.h"

TPictureDecoder& PictureDecoder() {
  // Constructed on the first call, so even another file's static initialiser can assign it.
  static TPictureDecoder decoder;
  return decoder;
}

TLoadedImage DecodePicture(const std::string& path, bool reduce, uint32_t maxSide) {
  if (const TPictureDecoder& decoder = PictureDecoder()) return decoder(path, reduce, maxSide);
  // maxSide limits only the as-stored load; the reduced one ignores it.
  return reduce ? LoadImageFile(path) : LoadImageFileAsStored(path, maxSide);
}

TPictureRowsDecoder& PictureRowsDecoder() {
  static TPictureRowsDecoder decoder;
  return decoder;
}

std::unique_ptr<TPictureRows> DecodePictureRows(const std::string& path, int fd) {
  if (const TPictureRowsDecoder& decoder = PictureRowsDecoder()) return decoder(path, fd);
  return std::make_unique<TInProcessRows>(path, fd);
}
