/*
 * Change notices go through the owning view, which can hold them back; only Update addresses the
 * viewport directly.
 */
#include "platform/widgets/CustomLayer.h"

#include "platform/widgets/ImgView32.h"

TCustomLayer::TCustomLayer(TImgView32& view) : FView(view) {}

void TCustomLayer::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  Changed();
}

void TCustomLayer::Changed() { FView.Changed(); }

void TCustomLayer::Changed(const TRect& viewRect) { FView.Changed(viewRect); }

void TCustomLayer::Update() { FView.viewport()->update(); }
