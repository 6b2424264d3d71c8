#pragma once
#include "platform/widgets/CustomLayer.h"

// A rectangle with single-precision corners; right and bottom are exclusive.
struct TFloatRect {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
  bool operator==(const TFloatRect&) const = default;
};

// A layer that shows a bitmap stretched over Location with nearest-neighbour resampling, by the
// bitmap's DrawMode (opaque copy, or blend by pixel alpha scaled by MasterAlpha).
// Call Changed() after changing the bitmap, Location or Scaled.
class TBitmapLayer : public TCustomLayer {
 public:
  using TCustomLayer::TCustomLayer;

  // The bitmap shown: the layer's own, or the one given to Show.
  TBitmap32& Bitmap() { return *FShown; }
  const TBitmap32& Bitmap() const { return *FShown; }
  // Shows bitmap, which belongs to the caller and must outlive the layer (or the next Show).
  void Show(TBitmap32& bitmap) { FShown = &bitmap; }
  // Where the bitmap is shown: in bitmap pixels of the view's picture when Scaled (it then moves
  // and zooms with the picture), in view pixels otherwise. An empty rectangle shows nothing.
  TFloatRect Location;
  bool Scaled = false;
  // View pixels the layer may cover (right/bottom exclusive); outside it the pictures below show.
  // Covers every view pixel unless set. Call Changed() after changing it.
  static constexpr TRect kEveryPixel{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
  TRect Clip = kEveryPixel;

  // Reports the view area that shows rect (pixels of Bitmap, right/bottom exclusive) as changed,
  // rounded outward to whole view pixels; an empty rect reports nothing.
  void BitmapAreaChanged(const TRect& rect);

 protected:
  void DrawInto(TBitmap32& buffer, std::span<const TRect> rects) override;

 private:
  TBitmap32 FOwn;
  TBitmap32* FShown = &FOwn;
};
