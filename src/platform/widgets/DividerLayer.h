#pragma once
#include "platform/core/Geometry.h"
#include "platform/widgets/PositionedLayer.h"

// A vertical divider line across the whole view at column X (view pixels): a light line three
// pixels wide (X - 1 .. X + 1) edged in dark, with a grip in the middle of the view's height.
class TDividerLayer : public TPositionedLayer {
 public:
  using TPositionedLayer::TPositionedLayer;

  int X() const { return FX; }
  // Moves the line; the strips it leaves and covers are reported as changed.
  void SetX(int x);
  // View pixels the line and its grip cover at column x in a viewport of the given height.
  static TRect Area(int x, int viewportHeight);

  void Paint(TBitmap32& buffer) override;

 private:
  int FX = 0;
};
