#pragma once
#include "platform/widgets/CustomLayer.h"

// A layer that paints itself into the view buffer in view pixels. Subclasses override Paint.
// After changing what it shows, a subclass reports the affected view rectangles with Changed.
class TPositionedLayer : public TCustomLayer {
 public:
  using TCustomLayer::TCustomLayer;

  // Paints into the view buffer (view pixels). The rectangle being repainted is the view's
  // PaintRect(); drawing outside it is allowed but not shown.
  virtual void Paint(TBitmap32& buffer) = 0;

 protected:
  void DrawInto(TBitmap32& buffer, std::span<const TRect> rects) override;
};
