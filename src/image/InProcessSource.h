/*
 * A picture source whose requests are all served within the calling process; the options given at
 * construction are stored and affect only Working, not the other two.
 */
#pragma once
#include "image/PictureSource.h"

// Pictures decoded in this process: LoadImageFile, LoadImageFileAsStored and TInProcessRows.
class TInProcessSource : public TPictureSource {
 public:
  explicit TInProcessSource(TPictureSourceOptions options = {}) : FOptions(options) {}

  TLoadedImage Working(const std::string& path) override;
  TLoadedImage AsStored(const std::string& path, uint32_t maxSide = UINT32_MAX) override;
  std::unique_ptr<TPictureRows> FullSizeRows(const std::string& path, int fd = -1) override;

 private:
  TPictureSourceOptions FOptions;
};
