#pragma once
#include <cstdint>
#include <string>

#include "image/PictureSource.h"
#include "platform/core/Bitmap32.h"

// Height of the product picture control while the "N.A." placeholder is shown, in pixels.
constexpr int kProductPlaceholderHeight = 200;

// What the product picture control under the category list shows after a product click.
struct TProductPicture {
  // The picture, its corner colour transparent; empty when there is nothing to show.
  TBitmap32 Bitmap;
  // Height the control takes: the picture's height, or kProductPlaceholderHeight.
  int ControlHeight = 0;
};

// Largest width and height of a product picture, in pixels: the control is about 240 wide.
constexpr uint32_t kMaxProductPictureSide = 1024;

// The picture for a product whose picture file is path, decoded by source.
// - A file at path is read as a BMP of any kind FreeImage decodes (1 to 32 bits, run-length
//   included) at its stored size, under the size rules of photographs, through source.AsStored
//   (the decoder process in the program); a 32-bit one keeps its alpha. A file that is no BMP or cannot
//   be read throws EImageLoad (a std::runtime_error; EDecoderProcess when the decoder process
//   failed) naming the file.
// - Without one (an empty path included), or when the file's header declares a width or height
//   above kMaxProductPictureSide (nothing of it decoded) or the decoder hands back a picture that
//   large all the same, the "N.A." placeholder is drawn into
//   shown, the picture shown so far: white over (0, 0)-(controlWidth, kProductPlaceholderHeight),
//   then text (the rendered "N.A.", w x h pixels) merged with its top-left corner at
//   (Round(w / 2), Round(h / 2)), half to even. Drawing is clipped to shown's size, so with nothing shown so
//   far nothing is.
// Either way MakeCornerColourTransparent runs on the result.
TProductPicture ProductPicture(TPictureSource& source, const std::string& path, const TBitmap32& shown,
                               int controlWidth, const TBitmap32& text);

// Gives alpha 0 to every pixel whose colour (alpha ignored) is that of pixel (0, 0).
void MakeCornerColourTransparent(TBitmap32& picture);
