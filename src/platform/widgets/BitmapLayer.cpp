/*
 * Draws a bitmap into the requested parts of the view buffer and translates changed bitmap pixels
 * into the view area to repaint.
 */
#include "platform/widgets/BitmapLayer.h"

#include <cmath>

#include "platform/widgets/ImgView32.h"

void TBitmapLayer::DrawInto(TBitmap32& buffer, std::span<const TRect> rects) {
  for (const TRect& r : rects) {
    const TRect clipped = IntersectRect(r, Clip);
    if (!clipped.IsEmpty()) View().DrawBitmap(buffer, Bitmap(), Location, Scaled, clipped);
  }
}

void TBitmapLayer::BitmapAreaChanged(const TRect& rect) {
  if (rect.IsEmpty() || Bitmap().Empty() || Location.Right <= Location.Left ||
      Location.Bottom <= Location.Top)
    return;
  // Bitmap pixels to the units of Location: picture pixels when scaled, view pixels otherwise.
  const double kx = (double(Location.Right) - Location.Left) / Bitmap().Width();
  const double ky = (double(Location.Bottom) - Location.Top) / Bitmap().Height();
  // Rounding outward includes partly covered pixels: with Left 0 and a factor of 1.5, columns 1 to
  // 3 map to 1.5 and 4.5, giving 1 to 5.
  const TRect area{
      int(std::floor(Location.Left + rect.Left * kx)), int(std::floor(Location.Top + rect.Top * ky)),
      int(std::ceil(Location.Left + rect.Right * kx)), int(std::ceil(Location.Top + rect.Bottom * ky))};
  Changed(Scaled ? View().BitmapToControl(area) : area);
}
