/*
 * Splits the view at one column by giving the layer's Clip and a line layer the same left
 * position. FShare is the lasting state: X() derives the column from it and Apply() pushes that
 * column to both layers. An event filter on the viewport turns left drags near the line into
 * SetShare calls and swallows those events, so the view's own handlers don't see them.
 */
#include "platform/widgets/ImgViewDivider.h"

#include <QEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "platform/widgets/BitmapLayer.h"
#include "platform/widgets/DividerLayer.h"
#include "platform/widgets/ImgView32.h"

TImgViewDivider::TImgViewDivider(TImgView32& view, TBitmapLayer& layer)
    : QObject(&view), FView(view), FLayer(layer) {
  view.viewport()->installEventFilter(this);
}

// Rounds halves up: a share of 0.5 in a viewport 801 wide gives 400.5, so column 401. A share of 1
// gives the width itself, one past the last column.
int TImgViewDivider::X() const { return int(std::lround(FShare * FView.GetViewportRect().Right)); }

void TImgViewDivider::SetActive(bool active) {
  if (active == FActive) return;
  FActive = active;
  FDragging = false;
  ShowGripCursor(false);
  // Created on first activation and then reused. It must exist before Apply(), which uses it
  // unchecked; SetShare therefore only stores the share while inactive.
  if (!FLine) FLine = FView.AddLayer<TDividerLayer>();
  FLine->SetVisible(active);
  if (active) {
    Apply();
  } else {
    FLayer.Clip = TBitmapLayer::kEveryPixel;
    FLayer.Changed();
  }
}

void TImgViewDivider::SetShare(double share) {
  FShare = std::clamp(share, 0.0, 1.0);
  if (FActive) Apply();
}

void TImgViewDivider::Apply() {
  const int x = X();
  const int old = FLayer.Clip.Left;
  FLayer.Clip.Left = x;
  FLine->SetX(x);
  // Only the columns between the old and the new place change sides.
  const TRect viewport = FView.GetViewportRect();
  // Moving from 300 to 420 repaints columns 300 to 419. The limits keep the rectangle inside the
  // viewport when the old edge lies beyond it.
  if (old != x)
    FLayer.Changed(
        TRect{std::max(std::min(old, x), 0), 0, std::min(std::max(old, x), viewport.Right), viewport.Bottom});
}

void TImgViewDivider::ShowGripCursor(bool near) {
  if (near == FGripCursor) return;
  FGripCursor = near;
  if (near)
    FView.viewport()->setCursor(Qt::SplitHCursor);
  else
    FView.viewport()->unsetCursor();
}

bool TImgViewDivider::eventFilter(QObject* watched, QEvent* event) {
  if (!FActive || watched != FView.viewport()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Resize:
      Apply();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      // With the line at column 100, presses in columns 96 to 104 grip it. Requiring buttons() to
      // be exactly left passes on a press made while another button is held.
      if (e->button() != Qt::LeftButton || e->buttons() != Qt::LeftButton ||
          std::abs(int(std::floor(e->position().x())) - X()) > GripDistance)
        break;
      FDragging = true;
      return true;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      const int x = int(std::floor(e->position().x()));
      if (!FDragging) {
        ShowGripCursor(e->buttons() == Qt::NoButton && std::abs(x - X()) <= GripDistance);
        break;
      }
      const int width = FView.GetViewportRect().Right;
      // A pointer dragged outside the viewport pins the line to its edge; the width test avoids
      // dividing by zero.
      if (width > 0) SetShare(double(std::clamp(x, 0, width)) / width);
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!FDragging) break;
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) FDragging = false;
      return true;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
