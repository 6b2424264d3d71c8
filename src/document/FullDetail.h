#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/ImageMetadata.h"
#include "image/PictureRows.h"
#include "platform/core/Bitmap32.h"

struct TSaveRequest;           // image/ImageSaver.h
enum class TSaveResult : int;  // image/ImageSaver.h

// The retouched picture at the size of the full photograph, made one row at a time from the
// photograph and the change the strokes made at working size:
//   result = clamp(photo + Bilinear(composed - base), 0, 255)   per colour channel
// where composed - base is signed per channel at each working pixel and Bilinear brings it to full
// size by interpolating between working pixel centres (full pixel X lies at working position
// (X + 0.5) * w / W - 0.5; weights in 1/256, the sum rounded to the nearest). A full pixel whose
// two to four working neighbours are all unchanged is the photograph's own pixel, exactly; under a
// stroke the photograph's fine detail (what the working picture averaged away) stays as it is,
// shifted by the change. Alpha is the photograph's. Its rows are the finished picture that
// SaveImageFile writes (TSaveRequest::FullSize).
class TFullDetail : public TPictureRows {
 public:
  // base: the photograph at working size; composed: the picture as saved at working size, of
  // base's size (std::invalid_argument otherwise); photo: the photograph at full size, its rows
  // taken in order as this object's rows are asked for. Only photo is referenced afterwards: it
  // must outlive this object.
  // A photograph held whole is handed in as TBitmapRows.
  TFullDetail(const TBitmap32& base, const TBitmap32& composed, TPictureRows& photo);

  uint32_t Width() const override { return FPhoto.Width(); }
  uint32_t Height() const override { return FPhoto.Height(); }
  // Row y (0 is the top), Width() pixels: the photograph's own row when no working pixel it draws
  // on changed, otherwise a row of this object's; valid until the next call. Rows are asked for in
  // order (see TPictureRows::Row), and throw as the photograph's rows do.
  const TColor32* Row(uint32_t y) override;

 private:
  // Where full pixel n of an axis lies between working pixels: Low and High (equal at the edges)
  // and High's weight in 1/256.
  struct TPlace {
    int Low, High, Weight;
  };
  static TPlace PlaceOf(int n, int fullSize, int workingSize);

  TPictureRows& FPhoto;
  int FWorkW, FWorkH;
  std::vector<int16_t> FDelta;       // blue, green, red per working pixel
  std::vector<int> FFirst, FLast;    // changed columns of each working row, [first, last)
  std::vector<TPlace> FColumns;      // per full column
  std::vector<int> FFirstX, FLastX;  // the full columns a working column's change reaches
  std::vector<int32_t> FMix;         // the two working rows mixed, blue, green, red
  std::vector<TColor32> FRow;
};

// Saves the retouched picture as SaveImageFile does, at the opened size: made at full size from
// photo (TFullDetail over ComposeForSaving) when photo is given and of the opened size (WidthOrig x
// HeightOrig), the working picture (Layer) was reduced, and Base and Layer have one size;
// otherwise the working picture is enlarged, exactly as without photo. photo's rows are taken in
// order while the file's bytes are made; when they fail (EImageLoad), the save ends with that
// exception and writes nothing.
TSaveResult SaveAtFullDetail(const std::string& fileName, const TSaveRequest& request, TPictureRows* photo,
                             TMetadataLeftOut* leftOut = nullptr);
// The same with the photograph held whole.
TSaveResult SaveAtFullDetail(const std::string& fileName, const TSaveRequest& request, const TBitmap32* photo,
                             TMetadataLeftOut* leftOut = nullptr);
