/*
 * Keeps the brush outline's centre and radius and draws it; a setter reports squares through
 * Changed before calling OnChange.
 */
#include "paint/ui/BrushLayer.h"

#include <cmath>
#include <numbers>

#include "platform/core/Rounding.h"

TRect TBrushLayer::Square() const {
  return TRect{FCenter.X - FRadius, FCenter.Y - FRadius, FCenter.X + FRadius + 1, FCenter.Y + FRadius + 1};
}

void TBrushLayer::SetCenter(TPoint p) {
  if (p == FCenter) return;
  // Square reads FCenter, so the old square must be reported before the assignment.
  Changed(Square());
  FCenter = p;
  Changed(Square());
  if (OnChange) OnChange();
}

void TBrushLayer::SetRadius(int v) {
  FRadius = v;
  Changed(Square());
  if (OnChange) OnChange();
}

void TBrushLayer::Paint(TBitmap32& buffer) {
  buffer.MoveToF(static_cast<float>(FCenter.X + FRadius), static_cast<float>(FCenter.Y));
  TColor32 color = 0xA0FFFFFF;
  int n = FRadius + 4;
  // An even count lets the colours alternate across the closing point too: radius 5 gives 9,
  // raised to 10.
  if (n % 2 != 0) ++n;
  const float step = static_cast<float>(2 * std::numbers::pi / n);
  for (int i = 1; i <= n; ++i) {
    // Inverts the colour bits and sets alpha again, so the first segment is black.
    color = (~color & 0x00FFFFFF) + 0xA0000000;
    buffer.PenColor = color;
    const float a = i * step;
    const float x = static_cast<float>(std::cos(a) * FRadius + FCenter.X);
    const float y = static_cast<float>(std::sin(a) * FRadius + FCenter.Y);
    buffer.LineToXS(static_cast<int32_t>(RoundHalfEven(static_cast<long double>(x) * 65536)),
                    static_cast<int32_t>(RoundHalfEven(static_cast<long double>(y) * 65536)));
  }
}
