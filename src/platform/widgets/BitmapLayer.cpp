#include "platform/widgets/BitmapLayer.h"

#include "platform/widgets/ImgView32.h"

void TBitmapLayer::DrawInto(TBitmap32& buffer, std::span<const TRect> rects) {
  for (const TRect& r : rects) View().DrawBitmap(buffer, Bitmap, Location, Scaled, r);
}
