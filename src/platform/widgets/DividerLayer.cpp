/*
 * Draws the divider as nested rectangles centred on FX and reports only the strips a move touches.
 */
#include "platform/widgets/DividerLayer.h"

#include "platform/widgets/ImgView32.h"

namespace {
constexpr int kGripHalfWidth = 4;
constexpr int kGripHalfHeight = 18;
constexpr TColor32 kLight = 0xFFF2F2F2;
constexpr TColor32 kDark = 0xFF303030;
}  // namespace

// Must enclose the widest rectangle Paint fills, or a move leaves stale pixels behind. The right
// edge is exclusive: x = 100 gives 95..106, eleven columns, as wide as the grip's dark border.
TRect TDividerLayer::Area(int x, int viewportHeight) {
  return TRect{x - kGripHalfWidth - 1, 0, x + kGripHalfWidth + 2, viewportHeight};
}

void TDividerLayer::SetX(int x) {
  if (x == FX) return;
  const int height = View().GetViewportRect().Bottom;
  // The strip being left is reported while FX still holds the old column.
  Changed(Area(FX, height));
  FX = x;
  Changed(Area(FX, height));
}

void TDividerLayer::Paint(TBitmap32& buffer) {
  const int h = buffer.Height();
  buffer.FillRectS(FX - 2, 0, FX + 3, h, kDark);
  buffer.FillRectS(FX - 1, 0, FX + 2, h, kLight);
  const int mid = h / 2;
  buffer.FillRectS(FX - kGripHalfWidth - 1, mid - kGripHalfHeight - 1, FX + kGripHalfWidth + 2,
                   mid + kGripHalfHeight + 2, kDark);
  buffer.FillRectS(FX - kGripHalfWidth, mid - kGripHalfHeight, FX + kGripHalfWidth + 1,
                   mid + kGripHalfHeight + 1, kLight);
  for (int y = mid - 8; y <= mid + 8; y += 4) buffer.FillRectS(FX - 2, y, FX + 3, y + 1, kDark);
}
