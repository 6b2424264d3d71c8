#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "image/ImageLoader.h"
#include "image/PictureRows.h"

// What the sources of pictures may be asked for beyond the pixels.
struct TPictureSourceOptions {
  // A reduced picture keeps its full-size pixels as TLoadedImage::Photo (when they fit, see
  // TLoadedImage), so that saving at full detail need not read the file again. Off by default:
  // opening then costs no more than the working picture (benchmarks and tests switch it on).
  bool KeepFullSizePhoto = false;
};

// How a picture from outside (an opened photograph, a product picture, the photograph read again
// for saving) becomes pixels. The document is given one when it is made: the program's decodes in
// the decoder program (TDecoderSource), tests mostly in this process (TInProcessSource). Each
// throws as the loader does (EImageLoad; EDecoderProcess for what went wrong with the decoder
// program).
class TPictureSource {
 public:
  virtual ~TPictureSource() = default;
  // The picture of path reduced to the working size (LoadImageFile).
  virtual TLoadedImage Working(const std::string& path) = 0;
  // The picture of path at its stored size, of at most maxSide a side (LoadImageFileAsStored).
  virtual TLoadedImage AsStored(const std::string& path, uint32_t maxSide = UINT32_MAX) = 0;
  // The picture at its stored size row by row (TPictureRows), for saving at full detail: of fd,
  // a descriptor of path already open for reading (read with pread, it stays the caller's; path
  // then names the file in messages and tells the format by its extension where the content does
  // not), or of path opened when fd is -1. Throws as LoadImageFileAsStored does.
  virtual std::unique_ptr<TPictureRows> FullSizeRows(const std::string& path, int fd = -1) = 0;
};
