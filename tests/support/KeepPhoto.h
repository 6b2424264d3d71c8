#pragma once
#include "image/ImageLoader.h"

// Reduced pictures keep their full-size pixels as Photo while this object lives (off again after).
struct TKeepPhoto {
  TKeepPhoto() { SetKeepFullSizePhoto(true); }
  ~TKeepPhoto() { SetKeepFullSizePhoto(false); }
  TKeepPhoto(const TKeepPhoto&) = delete;
  TKeepPhoto& operator=(const TKeepPhoto&) = delete;
};
