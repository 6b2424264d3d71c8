/*
 * Forwards each kind of picture request to the loader functions or the threaded row reader, adding
 * only a temporary loader setting for working pictures.
 */
#include "image/InProcessSource.h"

#include "image/InProcessRows.h"

TLoadedImage TInProcessSource::Working(const std::string& path) {
  if (!FOptions.KeepFullSizePhoto || KeepFullSizePhoto()) return LoadImageFile(path);
  // The loader's own switch, on for this picture only.
  SetKeepFullSizePhoto(true);
  // The switch was off on entry, so both ways out turn it off again.
  try {
    TLoadedImage image = LoadImageFile(path);
    SetKeepFullSizePhoto(false);
    return image;
  } catch (...) {
    SetKeepFullSizePhoto(false);
    throw;
  }
}

TLoadedImage TInProcessSource::AsStored(const std::string& path, uint32_t maxSide) {
  return LoadImageFileAsStored(path, maxSide);
}

std::unique_ptr<TPictureRows> TInProcessSource::FullSizeRows(const std::string& path, int fd) {
  return std::make_unique<TInProcessRows>(path, fd);
}
