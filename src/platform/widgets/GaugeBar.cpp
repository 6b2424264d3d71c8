/*
 * Turns mouse, wheel and key input into one clamped integer position and paints the handle where
 * that position falls. The input handlers go through SetPosition, which leaves clamping,
 * repainting and the signal to SetPositionQuietly and then adds OnChange. HandleRect and
 * PositionAt convert between position and pixels in opposite directions; painting and hit testing
 * share HandleRect. FDragOffset carries a drag from press to release.
 */
#include "platform/widgets/GaugeBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kHandleWidth = 12;
constexpr int kWheelNotch = 120;
}  // namespace

TGaugeBar::TGaugeBar(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TGaugeBar::sizeHint() const { return QSize(121, 16); }

void TGaugeBar::SetMin(int value) {
  FMin = value;
  // Raised before the position is set, because the clamp in SetPositionQuietly needs FMin <= FMax.
  FMax = std::max(FMax, FMin);
  SetPosition(FPosition);
  // A new range can shift the handle although the position stays the same, so SetPosition alone
  // might not repaint.
  update();
}

void TGaugeBar::SetMax(int value) {
  FMax = value;
  FMin = std::min(FMin, FMax);
  SetPosition(FPosition);
  update();
}

void TGaugeBar::SetPosition(int value) {
  const int old = FPosition;
  SetPositionQuietly(value);
  if (FPosition != old && OnChange) OnChange(this);
}

void TGaugeBar::SetPositionQuietly(int value) {
  value = std::clamp(value, FMin, FMax);
  if (value == FPosition) return;
  FPosition = value;
  update();
  emit PositionChanged(FPosition);
}

// Spreads FMin..FMax over the pixels the handle can travel. At width 121 the travel is 109, so
// position 50 of 0..100 lands at 54.5, rounded to 55. An empty range puts the handle at 0 instead
// of dividing by zero.
QRect TGaugeBar::HandleRect() const {
  const int w = std::min(kHandleWidth, width());
  const int travel = width() - w;
  const int left =
      FMax > FMin ? int(std::lround(double(FPosition - FMin) * travel / (double(FMax) - FMin))) : 0;
  return QRect(left, 0, w, height());
}

// Inverse of HandleRect: at width 121 and range 0..100, a left edge of 55 gives 50.46, so position
// 50. A pointer beyond the track gives a value outside the range, which SetPosition clamps.
int TGaugeBar::PositionAt(int handleLeft) const {
  const int travel = width() - std::min(kHandleWidth, width());
  if (travel <= 0) return FPosition;
  return FMin + int(std::lround(double(handleLeft) * (double(FMax) - FMin) / travel));
}

void TGaugeBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette::ColorGroup g = isEnabled() ? QPalette::Active : QPalette::Disabled;
  const QPalette& pal = palette();
  const QColor line = pal.color(g, QPalette::WindowText);

  // Track: a dotted pattern inside a sunken frame.
  const QRect track = rect();
  p.fillRect(track, pal.color(g, QPalette::Window));
  p.fillRect(
      track.adjusted(1, 1, -1, -1),
      QBrush(isEnabled() ? pal.color(g, QPalette::Dark) : pal.color(g, QPalette::Mid), Qt::Dense5Pattern));
  p.setPen(pal.color(g, QPalette::Dark));
  p.drawLine(track.topLeft(), track.topRight());
  p.drawLine(track.topLeft(), track.bottomLeft());
  p.setPen(pal.color(g, QPalette::Light));
  p.drawLine(track.bottomLeft(), track.bottomRight());
  p.drawLine(track.topRight(), track.bottomRight());

  // Handle: a raised button with three grip lines.
  const QRect h = HandleRect();
  p.fillRect(h, pal.color(g, QPalette::Button));
  p.setPen(pal.color(g, QPalette::Light));
  p.drawLine(h.topLeft(), h.topRight());
  p.drawLine(h.topLeft(), h.bottomLeft());
  p.setPen(isEnabled() ? line : pal.color(g, QPalette::Mid));
  p.drawLine(h.bottomLeft(), h.bottomRight());
  p.drawLine(h.topRight(), h.bottomRight());
  if (!isEnabled()) return;
  const int cx = h.center().x(), top = h.top() + 4, bottom = h.bottom() - 4;
  for (int dx = -2; dx <= 2; dx += 2) {
    p.setPen(pal.color(g, QPalette::Dark));
    p.drawLine(cx + dx, top, cx + dx, bottom);
    p.setPen(pal.color(g, QPalette::Light));
    p.drawLine(cx + dx + 1, top, cx + dx + 1, bottom);
  }
}

void TGaugeBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  const int x = int(std::floor(event->position().x()));
  const QRect h = HandleRect();
  // h.right() is the handle's last column, so a press on either edge column starts a drag, not a
  // page step.
  if (x < h.left())
    SetPosition(FPosition - LargeChange);
  else if (x > h.right())
    SetPosition(FPosition + LargeChange);
  else
    FDragOffset = x - h.left();
}

void TGaugeBar::mouseMoveEvent(QMouseEvent* event) {
  if (FDragOffset < 0) return;
  // Subtracting the grab offset keeps the same spot of the handle under the pointer.
  SetPosition(PositionAt(int(std::floor(event->position().x())) - FDragOffset));
}

void TGaugeBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FDragOffset = -1;
}

void TGaugeBar::wheelEvent(QWheelEvent* event) {
  // Fine wheels send less than a notch at a time: two turns of 80 give no step, then one step with
  // 40 left over.
  FWheelRest += event->angleDelta().y();
  const int steps = FWheelRest / kWheelNotch;
  FWheelRest -= steps * kWheelNotch;
  SetPosition(FPosition + steps * SmallChange);
  event->accept();
}

void TGaugeBar::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      SetPosition(FPosition - SmallChange);
      break;
    case Qt::Key_Right:
    case Qt::Key_Up:
      SetPosition(FPosition + SmallChange);
      break;
    case Qt::Key_PageDown:
      SetPosition(FPosition - LargeChange);
      break;
    case Qt::Key_PageUp:
      SetPosition(FPosition + LargeChange);
      break;
    case Qt::Key_Home:
      SetPosition(FMin);
      break;
    case Qt::Key_End:
      SetPosition(FMax);
      break;
    default:
      // Lets parent widgets still act on keys the bar does not use.
      QWidget::keyPressEvent(event);
  }
}
