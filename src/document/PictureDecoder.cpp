/*
 * Hands each decoding request to one process-wide replaceable function, or to the built-in loaders
 * while that function is empty.
 */
#include "document/PictureDecoder.h"

TPictureDecoder& PictureDecoder() {
  static TPictureDecoder decoder;
  return decoder;
}

TLoadedImage DecodePicture(const std::string& path, bool reduce, uint32_t maxSide) {
  if (const TPictureDecoder& decoder = PictureDecoder()) return decoder(path, reduce, maxSide);
  return reduce ? LoadImageFile(path) : LoadImageFileAsStored(path, maxSide);
}
