#pragma once
#include <cstdint>

#include "platform/core/Bitmap32.h"

// A picture handed on row by row, top first, as a consumer that writes it row by row needs it
// (saving at full size): the full-size photograph without the whole of it in memory at once.
// Width and height are known before the first row.
class TPictureRows {
 public:
  virtual ~TPictureRows() = default;
  virtual uint32_t Width() const = 0;
  virtual uint32_t Height() const = 0;
  // Row y (0 is the top), Width() pixels, valid until the next call. Rows are asked for in order:
  // y is the row asked for last or the one after it. Throws EImageLoad (EDecoderProcess from the
  // decoder process) when the picture cannot be read on; the last row is handed on only once the
  // whole picture was read and found complete.
  virtual const TColor32* Row(uint32_t y) = 0;
};
