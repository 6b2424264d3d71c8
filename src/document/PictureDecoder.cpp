#include "document/PictureDecoder.h"

TPictureDecoder& PictureDecoder() {
  static TPictureDecoder decoder;
  return decoder;
}

TLoadedImage DecodePicture(const std::string& path, bool reduce) {
  if (const TPictureDecoder& decoder = PictureDecoder()) return decoder(path, reduce);
  return reduce ? LoadImageFile(path) : LoadImageFileAsStored(path);
}
