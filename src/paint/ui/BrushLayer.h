#pragma once
#include <functional>

#include "platform/core/Geometry.h"
#include "platform/widgets/PositionedLayer.h"

// The brush outline: a dashed circle of Radius view pixels around Center (view pixels), drawn
// as an even number of alternating dark and light segments with alpha 160.
class TBrushLayer : public TPositionedLayer {
 public:
  using TPositionedLayer::TPositionedLayer;

  TPoint Center() const { return FCenter; }
  // Nothing happens for the current centre; otherwise the squares around the old and the new
  // centre (side 2 * Radius + 1) are reported as changed.
  void SetCenter(TPoint p);
  int Radius() const { return FRadius; }
  // Stores the radius and reports the square around the centre with the new radius.
  void SetRadius(int v);
  // Called after SetCenter moved the outline or SetRadius set the radius.
  std::function<void()> OnChange;

  void Paint(TBitmap32& buffer) override;

 private:
  TRect Square() const;

  TPoint FCenter;
  int FRadius = 0;
};
