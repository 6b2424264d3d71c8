/*
 * Shows a scaled, scrollable picture with layers on top, rendered into an off-screen buffer and
 * then copied to the viewport. Origin and the float inverse of the scale define the mapping
 * between view and picture pixels; scroll ranges, coordinate conversion and drawing build on it,
 * so they agree to the pixel. Changed marks areas for repainting, which BeginUpdate and EndUpdate
 * can hold back, and paintEvent renders the areas due through PaintStages. Mouse input goes to
 * hand scrolling first and then to the handlers, while declined pen input returns as mouse events.
 */
#include "platform/widgets/ImgView32.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTabletEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kScrollBarExtent = 17;
// Bound for view offsets computed from bitmap sizes, far beyond any screen, so that huge scales
// cannot overflow int.
constexpr double kMaxOffset = 1 << 28;

class TScrollBarStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_ScrollBarExtent) return kScrollBarExtent;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

bool ButtonOf(Qt::MouseButton button, TMouseButton& result) {
  switch (button) {
    case Qt::LeftButton:
      result = TMouseButton::mbLeft;
      return true;
    case Qt::RightButton:
      result = TMouseButton::mbRight;
      return true;
    case Qt::MiddleButton:
      result = TMouseButton::mbMiddle;
      return true;
    default:
      return false;
  }
}

// Rounds down, not towards zero, so a pointer at -0.5, just outside the view, becomes -1 instead
// of 0.
TPoint PointOf(const QPointF& p) { return TPoint{int(std::floor(p.x())), int(std::floor(p.y()))}; }

// Hands a press or release of the left, right or middle button to handler, in view pixels;
// other buttons go on to the parent widget.
void ReportButton(TImgView32* view, QMouseEvent* event, const TImgView32::TImgMouseEvent& handler,
                  TShiftState extra = 0) {
  TMouseButton button;
  if (!ButtonOf(event->button(), button)) return event->ignore();
  const TPoint p = PointOf(event->position());
  // On a release, buttons() no longer holds the released button, so a handler must take it from
  // the button argument.
  if (handler) handler(view, button, ShiftOf(event->modifiers(), event->buttons()) | extra, p.X, p.Y);
}

// Smallest integer k with k * inv >= b, computed with the same double products as the view's
// mapping so that it agrees with it exactly.
int FirstOffsetReaching(double b, float inv) {
  const double step = inv;
  // The division can round to a neighbour of the right answer, so the loops settle it with the
  // product itself. With inv 2 and b 5, 2.5 is raised to 3: 3 * 2 reaches 5, 2 * 2 does not.
  double k = std::clamp(std::ceil(b / step), -kMaxOffset, kMaxOffset);
  while (k > -kMaxOffset && (k - 1) * step >= b) --k;
  while (k < kMaxOffset && k * step < b) ++k;
  return int(k);
}

// Source indices along one axis for the view pixels from..to-1 (clipped to the part that
// shows the source): view pixel p lies at u = (p - origin) * inv and shows index
// trunc((u - lo) * k) while lo <= u < hi. first receives the view pixel of the first index.
std::vector<int> SourceIndices(int from, int to, int origin, double inv, float lo, float hi, double k,
                               int size, int& first) {
  // Example at scale 2: from 8, to 20, origin 10, inv 0.5, lo 0, hi 4, k 1. Pixels 8 and 9 lie
  // before lo and push first to 10; pixels 10..17 give 0,0,1,1,2,2,3,3; pixel 18 has u = 4 and
  // ends the loop.
  std::vector<int> indices;
  indices.reserve(size_t(std::max(to - from, 0)));
  first = from;
  for (int p = from; p < to; ++p) {
    const double u = double(p - origin) * inv;
    if (u < lo) {
      first = p + 1;
      continue;
    }
    if (u >= hi) break;
    // Rounding in the product could reach size at the far edge, so the index stops at the last
    // source pixel.
    indices.push_back(std::min(int((u - lo) * k), size - 1));
  }
  return indices;
}

}  // namespace

TImgView32::TImgView32(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  viewport()->setMouseTracking(true);
  // paintEvent fills each pixel it is asked for, so Qt need not erase the background first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  auto* style = new TScrollBarStyle();
  // setStyle does not take ownership; the view, as parent, deletes the style both bars share.
  style->setParent(this);
  horizontalScrollBar()->setStyle(style);
  verticalScrollBar()->setStyle(style);
  PaintStages = {{TPaintStageKind::psBackground, 0}, {TPaintStageKind::psBitmapAndLayers, 0}};
}

TImgView32::~TImgView32() = default;

void TImgView32::BitmapChanged() {
  UpdateScrollBars();
  Changed();
  emit PictureChanged();
}

void TImgView32::SetScale(float value) {
  // The floor keeps 1 / FScale finite, and applying it before the comparison makes repeated
  // smaller values do nothing.
  value = std::max(value, 0.001f);
  if (value == FScale) return;
  FScale = value;
  UpdateScrollBars();
  Changed();
  emit ScaleChanged();
}

int TImgView32::ScaledSize(int bitmapSize, float scale) {
  return bitmapSize <= 0 ? 0 : FirstOffsetReaching(bitmapSize, 1.0f / scale);
}

bool TImgView32::PictureFitsAt(float scale) const {
  scale = std::max(scale, 0.001f);
  // Measured as if no scroll bars were needed, so the answer does not depend on whether they are
  // shown now.
  const QSize area = maximumViewportSize();
  return ScaledSize(Bitmap.Width(), scale) <= area.width() &&
         ScaledSize(Bitmap.Height(), scale) <= area.height();
}

// View pixel of the picture's top-left corner, chosen for each axis separately: centred where the
// picture fits (100 wide in 300 gives 100), otherwise moved out by the scroll value (40 gives
// -40).
TPoint TImgView32::Origin() const {
  const int w = ScaledSize(Bitmap.Width()), h = ScaledSize(Bitmap.Height());
  const int vw = viewport()->width(), vh = viewport()->height();
  return TPoint{w <= vw ? (vw - w) / 2 : -horizontalScrollBar()->value(),
                h <= vh ? (vh - h) / 2 : -verticalScrollBar()->value()};
}

void TImgView32::UpdateScrollBars() {
  const int vw = viewport()->width(), vh = viewport()->height();
  // The range is just the part that does not fit: 500 pixels in a 300 wide view give 0..200. At
  // 200 the picture's last column sits on the view's last one.
  horizontalScrollBar()->setRange(0, std::max(0, ScaledSize(Bitmap.Width()) - vw));
  horizontalScrollBar()->setPageStep(vw);
  horizontalScrollBar()->setSingleStep(std::max(1, vw / 20));
  verticalScrollBar()->setRange(0, std::max(0, ScaledSize(Bitmap.Height()) - vh));
  verticalScrollBar()->setPageStep(vh);
  verticalScrollBar()->setSingleStep(std::max(1, vh / 20));
}

// Truncates towards zero, so 0 does not prove that the point is inside the picture: at scale 2
// with origin 10, view pixel 9 gives -0.5 and so 0, just as pixel 10 does.
TPoint TImgView32::ControlToBitmap(TPoint p) const {
  const float inv = 1.0f / FScale;
  const TPoint o = Origin();
  return TPoint{int(std::trunc(double(p.X - o.X) * inv)), int(std::trunc(double(p.Y - o.Y) * inv))};
}

// Each edge becomes the first view pixel that reaches it, so adjoining rectangles meet without gap
// or overlap. At scale 2 with origin 10, columns 1..3 (right exclusive) become 12..16.
TRect TImgView32::BitmapToControl(const TRect& r) const {
  const float inv = 1.0f / FScale;
  const TPoint o = Origin();
  return TRect{o.X + FirstOffsetReaching(r.Left, inv), o.Y + FirstOffsetReaching(r.Top, inv),
               o.X + FirstOffsetReaching(r.Right, inv), o.Y + FirstOffsetReaching(r.Bottom, inv)};
}

TRect TImgView32::GetBitmapRect() const {
  const TPoint o = Origin();
  return TRect{o.X, o.Y, o.X + ScaledSize(Bitmap.Width()), o.Y + ScaledSize(Bitmap.Height())};
}

TRect TImgView32::GetViewportRect() const { return TRect{0, 0, viewport()->width(), viewport()->height()}; }

void TImgView32::Changed() {
  if (FUpdateCount > 0)
    FPendingAll = true;
  else
    viewport()->update();
}

void TImgView32::Changed(const TRect& viewRect) {
  if (viewRect.IsEmpty()) return;
  if (FUpdateCount > 0)
    FPending.push_back(viewRect);
  else
    viewport()->update(viewRect.Left, viewRect.Top, viewRect.Width(), viewRect.Height());
}

void TImgView32::BeginUpdate() { ++FUpdateCount; }

void TImgView32::EndUpdate() {
  // Only the outermost call flushes what was collected. A call without a matching BeginUpdate
  // returns before the count could drop below zero.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  if (FPendingAll) {
    viewport()->update();
  } else {
    for (const TRect& r : FPending) viewport()->update(r.Left, r.Top, r.Width(), r.Height());
  }
  FPendingAll = false;
  FPending.clear();
}

// While painting this is the box around all rectangles being rendered, so it can include pixels
// that are not redrawn.
TRect TImgView32::PaintRect() const { return FPainting ? FPaintRect : GetViewportRect(); }

void TImgView32::DrawBitmap(TBitmap32& buffer, const TBitmap32& src, const TFloatRect& loc, bool scaled,
                            const TRect& clip) const {
  if (src.Empty() || loc.Right <= loc.Left || loc.Bottom <= loc.Top) return;
  if (src.DrawMode == TDrawMode::dmBlend && src.MasterAlpha == 0) return;
  const TRect c = IntersectRect(clip, buffer.BoundsRect());
  if (c.IsEmpty()) return;

  // Picture coordinates as ControlToBitmap has them (view pixels when unscaled); k turns them
  // into source pixels of loc.
  const TPoint o = scaled ? Origin() : TPoint{};
  // The inverse is taken in float and then widened, as in ControlToBitmap; a plain double division
  // could pick a different source pixel near an edge.
  const double inv = scaled ? double(1.0f / FScale) : 1.0;
  const double kx = src.Width() / (double(loc.Right) - loc.Left);
  const double ky = src.Height() / (double(loc.Bottom) - loc.Top);

  int firstColumn = 0, firstRow = 0;
  const std::vector<int> columns =
      SourceIndices(c.Left, c.Right, o.X, inv, loc.Left, loc.Right, kx, src.Width(), firstColumn);
  const std::vector<int> rows =
      SourceIndices(c.Top, c.Bottom, o.Y, inv, loc.Top, loc.Bottom, ky, src.Height(), firstRow);
  if (columns.empty() || rows.empty()) return;
  src.DrawNearest(buffer, firstColumn, firstRow, columns, rows);
}

void TImgView32::RenderRects(std::span<const TRect> rects) {
  FPaintRect = TRect{};
  for (const TRect& r : rects) {
    FPaintRect = UnionRect(FPaintRect, r);
    FRenderedPixels += uint64_t(r.Width()) * r.Height();
  }
  FPainting = true;
  const TFloatRect picture{0, 0, float(Bitmap.Width()), float(Bitmap.Height())};
  for (int i = 0; i < int(PaintStages.size()); ++i) {
    switch (PaintStages[i].Kind) {
      case TPaintStageKind::psCustom:
        if (OnPaintStage) OnPaintStage(this, FBuffer, i);
        break;
      case TPaintStageKind::psBackground:
        for (const TRect& r : rects) FBuffer.FillRectS(r.Left, r.Top, r.Right, r.Bottom, Color);
        break;
      case TPaintStageKind::psBitmapAndLayers:
        // The rectangles are disjoint, so a blended picture is applied once to each pixel, over
        // the background stage before it.
        for (const TRect& r : rects) DrawBitmap(FBuffer, Bitmap, picture, true, r);
        for (const auto& layer : FLayers)
          if (layer->Visible()) layer->DrawInto(FBuffer, rects);
        break;
    }
  }
  FPainting = false;
}

void TImgView32::paintEvent(QPaintEvent* event) {
  const int w = viewport()->width(), h = viewport()->height();
  if (FBuffer.Width() != w || FBuffer.Height() != h) FBuffer.SetSize(w, h);
  if (FBuffer.Empty()) return;
  std::vector<TRect> rects;
  // QRect's right() is the last column inside, so left plus width supplies the exclusive edge
  // TRect uses. The rectangles of a region do not overlap, which RenderRects and the layers rely
  // on.
  for (const QRect& q : event->region() & QRect(0, 0, w, h))
    rects.push_back(TRect{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()});
  if (rects.empty()) return;
  RenderRects(rects);

  // Wraps the buffer's memory without copying it, so FBuffer must not be resized while image is in
  // use.
  const QImage image(reinterpret_cast<const uchar*>(FBuffer.Bits()), w, h, w * int(sizeof(TColor32)),
                     QImage::Format_ARGB32);
  QPainter painter(viewport());
  // Replaces the viewport's pixels, alpha included; the default mode would blend translucent ones
  // with what was there.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const TRect& r : rects)
    painter.drawImage(QPoint(r.Left, r.Top), image, QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TImgView32::resizeEvent(QResizeEvent*) {
  UpdateScrollBars();
  // A new size can move a centred picture, so the whole view is stale, not just the uncovered
  // strip.
  Changed();
  emit Resized();
}

void TImgView32::scrollContentsBy(int, int) { Changed(); }

void TImgView32::mousePressEvent(QMouseEvent* event) {
  if (!HandScrollPress(event)) ReportButton(this, event, OnMouseDown);
}

void TImgView32::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends a double click in place of the second press, so it must be able to start a hand
  // scroll too.
  if (!HandScrollPress(event)) ReportButton(this, event, OnMouseDown, ssDouble);
}

void TImgView32::mouseMoveEvent(QMouseEvent* event) {
  const TPoint p = PointOf(event->position());
  if (HandScrolling()) {
    const QPoint at = event->position().toPoint();
    // Last minus current makes the picture follow the pointer: from 100 to 110 gives dx = -10,
    // which lowers the scroll value and moves the picture 10 pixels right.
    ScrollBy(FHandScrollLast.x() - at.x(), FHandScrollLast.y() - at.y());
    FHandScrollLast = at;
    if (OnMouseMove) OnMouseMove(this, ShiftOf(event->modifiers(), Qt::NoButton), p.X, p.Y);
    return;
  }
  // A button pressed during hand scrolling and still held paints nothing: its press was not seen.
  if (OnMouseMove) OnMouseMove(this, ShiftOf(event->modifiers(), event->buttons() & ~FSwallowed), p.X, p.Y);
}

void TImgView32::mouseReleaseEvent(QMouseEvent* event) {
  if (!HandScrollRelease(event)) ReportButton(this, event, OnMouseUp);
}

bool TImgView32::HandScrollPress(QMouseEvent* event) {
  // A further button pressed during a hand scroll is remembered, so that its release is withheld
  // from the handlers as well.
  if (HandScrolling()) {
    FSwallowed |= event->button();
    return true;
  }
  const Qt::MouseButton b = event->button();
  // Requiring b to be the only button held keeps a scroll from starting in the middle of a drag
  // with another button.
  const bool starts =
      (b == Qt::MiddleButton || (b == Qt::LeftButton && FHandScrollKey)) && event->buttons() == b;
  if (!starts) return false;
  FHandScrollButton = b;
  FHandScrollLast = event->position().toPoint();
  ShowHandCursor();
  return true;
}

bool TImgView32::HandScrollRelease(QMouseEvent* event) {
  // Checked first because a swallowed button may outlast the scroll: after middle down, left down,
  // middle up, the left release still must not reach OnMouseUp.
  if (FSwallowed & event->button()) {
    FSwallowed &= ~Qt::MouseButtons(event->button());
    return true;
  }
  if (!HandScrolling() || event->button() != FHandScrollButton) return false;
  FHandScrollButton = Qt::NoButton;
  ShowHandCursor();
  return true;
}

void TImgView32::SetHandScrollKey(bool held) {
  if (held == FHandScrollKey) return;
  // Letting go of the key leaves FHandScrollButton alone, so a scroll under way goes on until its
  // button is released.
  FHandScrollKey = held;
  ShowHandCursor();
}

void TImgView32::ShowHandCursor() {
  if (HandScrolling())
    viewport()->setCursor(Qt::ClosedHandCursor);
  else if (FHandScrollKey)
    viewport()->setCursor(Qt::OpenHandCursor);
  else
    viewport()->unsetCursor();  // the view's own cursor again
}

// setValue clamps to the range, so nothing moves past the picture's edge or along an axis where it
// fits. A changed value repaints through scrollContentsBy.
void TImgView32::ScrollBy(int dx, int dy) {
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
  verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

bool TImgView32::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
      // An ignored pen event comes back from the platform as mouse events.
      const bool used = TabletEvent(static_cast<QTabletEvent*>(event));
      event->setAccepted(used);
      return used;
    }
    default:
      return QAbstractScrollArea::viewportEvent(event);
  }
}

bool TImgView32::TabletEvent(QTabletEvent* event) {
  // Declining here turns the pen into mouse events, so the mouse handlers can start or continue a
  // hand scroll with it.
  if (!OnTablet || FHandScrollKey || HandScrolling()) return false;
  TTabletInput in;
  in.Kind = event->type() == QEvent::TabletPress     ? TTabletInput::TKind::Press
            : event->type() == QEvent::TabletRelease ? TTabletInput::TKind::Release
                                                     : TTabletInput::TKind::Move;
  // A move has no button of its own, so only presses and releases are turned down for an
  // unsupported one.
  if (in.Kind != TTabletInput::TKind::Move && !ButtonOf(event->button(), in.Button)) return false;
  in.Shift = ShiftOf(event->modifiers(), event->buttons());
  const TPoint p = PointOf(event->position());
  in.X = p.X;
  in.Y = p.Y;
  in.Pressure = std::clamp(double(event->pressure()), 0.0, 1.0);
  in.Eraser = event->pointerType() == QPointingDevice::PointerType::Eraser;
  return OnTablet(this, in);
}

void TImgView32::wheelEvent(QWheelEvent* event) {
  const TPoint p = PointOf(event->position());
  const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  // The base class is not called, so an unhandled turn goes to the parent instead of scrolling the
  // view.
  if (OnMouseWheel && OnMouseWheel(this, ShiftOf(event->modifiers(), event->buttons()), delta, p))
    event->accept();
  else
    event->ignore();
}
