/*
 * Saves a retouched picture at full size by adding the retouch to the photograph's own pixels. The
 * constructor stores the colour differences between the working photograph and the composed
 * picture, with the changed range of each row. Row then enlarges them bilinearly onto one
 * photograph row at a time. SaveAtFullDetail hands this row source to the saver, or saves without
 * it when no photograph of fitting size is given or nothing was reduced.
 */
#include "document/FullDetail.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "image/BitmapRows.h"
#include "image/ImageSaver.h"

namespace {

uint8_t Clamped(int v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

// Weight is High's share in 256ths; Low takes the rest. With 4 full and 2 working pixels, n = 1
// gives num 2 and twice 8, so Low 0, High 1, Weight 64. There n = 0 and n = 3 lie outside the
// outer pixel centres and take the edge pixel alone.
TFullDetail::TPlace TFullDetail::PlaceOf(int n, int fullSize, int workingSize) {
  // Working position (n + 0.5) * w / W - 0.5 = num / (2 W).
  const int64_t num = int64_t(2 * int64_t(n) + 1) * workingSize - fullSize;
  if (num <= 0) return {0, 0, 0};
  const int64_t twice = 2 * int64_t(fullSize);
  int64_t low = num / twice;
  int64_t weight = ((num % twice) * 256 + fullSize) / twice;
  // Rounding can reach a whole step; carrying it into low keeps Weight at 255 or less.
  if (weight == 256) {
    ++low;
    weight = 0;
  }
  if (low >= workingSize - 1) return {workingSize - 1, workingSize - 1, 0};
  return {int(low), int(low) + 1, int(weight)};
}

TFullDetail::TFullDetail(const TBitmap32& base, const TBitmap32& composed, TPictureRows& photo)
    : FPhoto(photo), FWorkW(base.Width()), FWorkH(base.Height()) {
  if (composed.Width() != FWorkW || composed.Height() != FWorkH)
    throw std::invalid_argument("the composed picture differs in size from the working photograph");
  FDelta.assign(size_t(FWorkW) * FWorkH * 3, 0);
  // First = FWorkW with last = 0 marks a row without changes, so min and max below need no special
  // case.
  FFirst.assign(FWorkH, FWorkW);
  FLast.assign(FWorkH, 0);
  for (int y = 0; y < FWorkH; ++y) {
    const TColor32* from = base.ScanLine(y);
    const TColor32* to = composed.ScanLine(y);
    int16_t* d = &FDelta[size_t(y) * FWorkW * 3];
    for (int x = 0; x < FWorkW; ++x) {
      if (((from[x] ^ to[x]) & 0x00FFFFFFu) == 0) continue;
      for (int c = 0; c < 3; ++c)
        d[3 * x + c] = int16_t(int((to[x] >> (8 * c)) & 0xFF) - int((from[x] >> (8 * c)) & 0xFF));
      FFirst[y] = std::min(FFirst[y], x);
      FLast[y] = x + 1;
    }
  }
  const int w = int(Width());
  FColumns.resize(w);
  FFirstX.assign(FWorkW, w);
  FLastX.assign(FWorkW, -1);
  if (FWorkW > 0) {
    for (int x = 0; x < w; ++x) FColumns[x] = PlaceOf(x, w, FWorkW);
    // Both neighbours rise with x: FFirstX[i] is the first full column with High >= i, FLastX[i]
    // the last with Low <= i.
    for (int x = 0, i = 0; x < w; ++x)
      while (i <= FColumns[x].High) FFirstX[i++] = x;
    for (int x = w - 1, i = FWorkW - 1; x >= 0; --x)
      while (i >= FColumns[x].Low) FLastX[i--] = x;
  }
  FMix.assign(size_t(FWorkW) * 3, 0);
  FRow.resize(w);
}

const TColor32* TFullDetail::Row(uint32_t y) {
  // The result is either this row itself or FRow, which a later call overwrites.
  const TColor32* photo = FPhoto.Row(y);
  if (FWorkW == 0 || FWorkH == 0) return photo;
  const TPlace r = PlaceOf(int(y), int(Height()), FWorkH);
  int first = FFirst[r.Low], last = FLast[r.Low];
  // At weight 0 the High row adds nothing, so its range would only widen the work.
  if (r.Weight > 0) {
    first = std::min(first, FFirst[r.High]);
    last = std::max(last, FLast[r.High]);
  }
  if (first >= last) return photo;

  // The two working rows mixed over the changed columns and one beyond each side (zero there),
  // as the full columns drawing on the changed ones also draw on those.
  const int mixFirst = std::max(first - 1, 0), mixLast = std::min(last + 1, FWorkW);
  const int16_t* d0 = &FDelta[size_t(r.Low) * FWorkW * 3];
  const int16_t* d1 = &FDelta[size_t(r.High) * FWorkW * 3];
  const int w0 = 256 - r.Weight, w1 = r.Weight;
  for (int i = 3 * mixFirst; i < 3 * mixLast; ++i) FMix[i] = d0[i] * w0 + d1[i] * w1;

  std::memcpy(FRow.data(), photo, size_t(Width()) * sizeof(TColor32));
  // last is one past the changed columns, hence the - 1. Full columns outside the loop keep the
  // photograph's copied pixels.
  const int xLast = FLastX[last - 1];
  for (int x = FFirstX[first]; x <= xLast; ++x) {
    const TPlace c = FColumns[x];
    const int32_t* m0 = &FMix[3 * size_t(c.Low)];
    const int32_t* m1 = &FMix[3 * size_t(c.High)];
    const int v0 = 256 - c.Weight, v1 = c.Weight;
    const TColor32 p = photo[x];
    TColor32 out = p & 0xFF000000u;
    for (int ch = 0; ch < 3; ++ch) {
      // Row and column weights each add up to 256, hence the shift by 16; 32768 rounds to nearest.
      // A difference of 40 at Low and 0 at High in both rows, with column weight 64, gives 40 *
      // 256 * 192 = 1966080, a change of 30.
      const int change = (m0[ch] * v0 + m1[ch] * v1 + 32768) >> 16;
      out |= TColor32(Clamped(int((p >> (8 * ch)) & 0xFF) + change)) << (8 * ch);
    }
    FRow[x] = out;
  }
  return FRow.data();
}

TSaveResult SaveAtFullDetail(const std::string& fileName, const TSaveRequest& request, TPictureRows* photo,
                             TMetadataLeftOut* leftOut) {
  const bool reduced = uint32_t(request.Layer.Width()) != request.WidthOrig ||
                       uint32_t(request.Layer.Height()) != request.HeightOrig;
  if (!photo || request.Layer.Empty() || !reduced || photo->Width() != request.WidthOrig ||
      photo->Height() != request.HeightOrig || request.Base.Width() != request.Layer.Width() ||
      request.Base.Height() != request.Layer.Height())
    return SaveImageFile(fileName, request, leftOut);
  TFullDetail detail(request.Base, ComposeForSaving(request.Base, request.Layer), *photo);
  TSaveRequest full = request;
  // The request holds only a pointer, so detail must live until SaveImageFile returns.
  full.FullSize = &detail;
  return SaveImageFile(fileName, full, leftOut);
}

TSaveResult SaveAtFullDetail(const std::string& fileName, const TSaveRequest& request, const TBitmap32* photo,
                             TMetadataLeftOut* leftOut) {
  // Declared outside the if so that the wrapper lives through the save that reads from it.
  std::optional<TBitmapRows> rows;
  if (photo) rows.emplace(*photo);
  return SaveAtFullDetail(fileName, request, rows ? &*rows : nullptr, leftOut);
}
