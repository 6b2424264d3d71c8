#pragma once
#include <span>

#include "platform/core/Bitmap32.h"
#include "platform/core/Geometry.h"

class TImgView32;

// Base of the image view's layers. A layer belongs to the view that created it
// (TImgView32::AddLayer) and is drawn after the picture, later layers on top.
class TCustomLayer {
 public:
  explicit TCustomLayer(TImgView32& view);
  virtual ~TCustomLayer() = default;
  TCustomLayer(const TCustomLayer&) = delete;
  TCustomLayer& operator=(const TCustomLayer&) = delete;

  TImgView32& View() const { return FView; }

  bool Visible() const { return FVisible; }
  // Shows or hides the layer and repaints the view when the value changes.
  void SetVisible(bool value);

  // Reports the whole view as changed (repainted on the next paint cycle).
  void Changed();
  // Reports one rectangle of the view as changed, in view pixels, right/bottom exclusive.
  void Changed(const TRect& viewRect);
  // Requests a repaint of the whole view, even between BeginUpdate and EndUpdate of the view.
  void Update();

 protected:
  friend class TImgView32;
  // Draws the layer into the view buffer. rects are the parts of the buffer being repainted (view
  // pixels, disjoint); pixels outside them are not shown, so drawing there is harmless but wasted.
  virtual void DrawInto(TBitmap32& buffer, std::span<const TRect> rects) = 0;

 private:
  TImgView32& FView;
  bool FVisible = true;
};
