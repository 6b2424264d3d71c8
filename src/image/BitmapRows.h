#pragma once
#include "image/PictureRows.h"

// The rows of a picture held whole (the full-size photograph kept at opening). The bitmap must
// outlive this object.
class TBitmapRows : public TPictureRows {
 public:
  explicit TBitmapRows(const TBitmap32& bitmap) : FBitmap(bitmap) {}
  uint32_t Width() const override;
  uint32_t Height() const override;
  const TColor32* Row(uint32_t y) override;

 private:
  const TBitmap32& FBitmap;
};
