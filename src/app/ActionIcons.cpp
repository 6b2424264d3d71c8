/*
 * Draws the program's icons with QPainter on a 24-unit square and hands them out as cached QIcon
 * objects. A request goes from the cache to Build, which asks for one image per size; each image
 * gets its own painter and grid, and Draw picks the routine for the icon. The routines paint from
 * back to front, as later fills cover earlier ones. TGrid turns design units into pixels before
 * they reach the painter, whose own transform changes only while the lipstick is drawn.
 */
#include "app/ActionIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace {

// Relies on ProgramIcon being the last enumerator and on the values running from 0 without gaps.
// An icon added after it would be rejected by ActionIcon.
constexpr int kIconCount = static_cast<int>(TActionIcon::ProgramIcon) + 1;
constexpr std::array kSizes{16, 24, 32, 48};

const QColor kInk(0x34, 0x3a, 0x48);
const QColor kPaper(0xfb, 0xfb, 0xfd);
const QColor kMist(0xdf, 0xe5, 0xee);
const QColor kAsh(0xa3, 0xac, 0xba);
const QColor kBlue(0x5b, 0x93, 0xd9);
const QColor kTeal(0x3f, 0xa8, 0x9c);
const QColor kFolderBack(0xe9, 0xa8, 0x45);
const QColor kFolderFront(0xfd, 0xd2, 0x7e);
const QColor kWood(0xd9, 0xa0, 0x6b);
const QColor kRed(0xe0, 0x64, 0x6c);
const QColor kRose(0xe8, 0x7f, 0x9c);
const QColor kRoseLight(0xf7, 0xc6, 0xd3);
const QColor kBlush(0xfd, 0xe8, 0xee);
const QColor kLipstick(0xd4, 0x35, 0x66);
const QColor kGold(0xd9, 0xa2, 0x3c);
const QColor kGoldLight(0xf6, 0xd7, 0x84);
const QColor kPeach(0xf2, 0xa9, 0x7e);
const QColor kPlum(0x8e, 0x6b, 0xbf);
const QColor kSilhouette(0x7a, 0x5a, 0x8c);

// Drawing on a 24-unit design square scaled to the pixmap. Snapped points land on the centre of the
// outline's pixels (odd pen widths) or between pixels (even ones), so straight edges stay crisp.
class TGrid {
 public:
  // At size 16 a unit is 0.667 pixels, the pen 1 and the offset 0.5; at size 48 a unit is 2
  // pixels, the pen 2 and the offset 0. With the step at 40, only the largest of kSizes gets the
  // wider pen.
  explicit TGrid(int size) : k_(size / 24.0), pen_(size >= 40 ? 2 : 1), offset_(pen_ % 2 ? 0.5 : 0.0) {}

  int Pen() const { return pen_; }
  double Len(double v) const { return v * k_; }
  // Neighbouring coordinates can fall together at small sizes: at 16 pixels, 10 units (6.67) and
  // 11 units (7.33) both become 7.5.
  double Snap(double v) const { return std::round(v * k_) + offset_; }
  QPointF S(double x, double y) const { return {Snap(x), Snap(y)}; }
  // Without rounding, for curves and small details whose proportions would suffer from being moved
  // to whole pixels.
  QPointF F(double x, double y) const { return {x * k_, y * k_}; }
  QRectF Rect(double x1, double y1, double x2, double y2) const { return QRectF(S(x1, y1), S(x2, y2)); }
  QPainterPath Box(double x1, double y1, double x2, double y2) const {
    QPainterPath path;
    path.addRect(Rect(x1, y1, x2, y2));
    return path;
  }
  QPainterPath Polygon(std::initializer_list<QPointF> designPoints) const {
    QPolygonF polygon;
    for (const QPointF& point : designPoints) polygon << S(point.x(), point.y());
    QPainterPath path;
    path.addPolygon(polygon);
    // Closes the outline, so callers list each corner once and need not repeat the first.
    path.closeSubpath();
    return path;
  }
  QPainterPath Circle(double cx, double cy, double r) const {
    QPainterPath path;
    // Only the centre is snapped; the radius keeps its exact scaled length.
    path.addEllipse(S(cx, cy), Len(r), Len(r));
    return path;
  }
  QPainterPath RoundRect(double x1, double y1, double x2, double y2, double r) const {
    QPainterPath path;
    path.addRoundedRect(Rect(x1, y1, x2, y2), Len(r), Len(r));
    return path;
  }
  // Design-space path scaled to pixels, mirrored left to right when asked.
  QPainterPath Map(const QPainterPath& design, bool mirror = false) const {
    QTransform transform;
    transform.scale(k_, k_);
    // QTransform applies the operation added last first: x is negated, moved by 24 and then
    // scaled. An arrow tip at x = 2 thus lands at 22 design units, and the picture stays inside
    // the square.
    if (mirror) transform.translate(24, 0).scale(-1, 1);
    return transform.map(design);
  }

 private:
  double k_;
  int pen_;
  double offset_;
};

// Fills a path and outlines it in ink, with the pen centred on the path's edge. The pen and brush
// stay set on the painter, so code that draws directly after a call sets its own.
void Shape(QPainter& painter, const TGrid& grid, const QPainterPath& path, const QBrush& fill) {
  painter.setPen(QPen(kInk, grid.Pen(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(fill);
  painter.drawPath(path);
}

// A stroke of the given width in pixels without outline: the white glyphs on coloured discs.
void Glyph(QPainter& painter, const QPainterPath& path, double width, const QColor& colour) {
  painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
}

// The question mark as a filled outline in pixels, centred on (cx, cy) in design units; scale 1 is
// 13 units high.
QPainterPath QuestionMark(const TGrid& grid, double cx, double cy, double scale) {
  auto at = [&](double x, double y) { return grid.F(cx + x * scale, cy + y * scale); };
  QPainterPath hook;
  hook.moveTo(at(-3.2, -2.6));
  hook.cubicTo(at(-3.2, -5.2), at(-1.6, -6.2), at(0, -6.2));
  hook.cubicTo(at(2.0, -6.2), at(3.4, -4.9), at(3.4, -3.1));
  hook.cubicTo(at(3.4, -0.8), at(0, -0.6), at(0, 1.6));
  QPainterPathStroker stroker;
  // The lower limits matter for pictures smaller than kSizes: at 16 pixels and scale 1 the stroke
  // is 1.73 pixels wide, at 12 pixels it would be 1.3 and is held at 1.5.
  stroker.setWidth(std::max(1.5, grid.Len(2.6 * scale)));
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  const double dot = std::max(0.9, grid.Len(1.55 * scale));
  // createStroke turns the hook's centre line into an area that can be filled, and simplified()
  // merges overlaps, so that DrawContextHelp can outline the mark without lines crossing its
  // inside.
  QPainterPath mark = stroker.createStroke(hook);
  mark.addEllipse(at(0, 5.0), dot, dot);
  return mark.simplified();
}

void DrawOpen(QPainter& painter, const TGrid& grid) {
  // The order gives the depth: the back, then the sheet, then the front, which starts at 11 and
  // covers most of the sheet below that height.
  Shape(painter, grid, grid.Polygon({{2, 4}, {9, 4}, {11, 6}, {20, 6}, {20, 20}, {2, 20}}), kFolderBack);
  Shape(painter, grid, grid.Box(4, 8, 18, 14), kPaper);
  Shape(painter, grid, grid.Polygon({{6, 11}, {23, 11}, {20, 20}, {2, 20}}), kFolderFront);
}

// Takes its proportions from the rectangle in design units, so the same disk fills the whole save
// icon or just a corner of the spot icon. The cut corner is 18 % of the width, 3.24 units for a
// disk 18 units wide.
void DrawFloppy(QPainter& painter, const TGrid& grid, double x1, double y1, double x2, double y2) {
  const double w = x2 - x1;
  const double h = y2 - y1;
  const double cut = w * 0.18;
  Shape(painter, grid, grid.Polygon({{x1, y1}, {x2 - cut, y1}, {x2, y1 + cut}, {x2, y2}, {x1, y2}}), kBlue);
  // The upper plate is left out where it would be too small to read. The 11-unit disk of
  // DrawSaveSpot is 7.3 pixels wide at size 16 and goes without; at size 24 it is 11 pixels wide
  // and has one.
  if (grid.Len(w) >= 9)
    Shape(painter, grid, grid.Box(x1 + w * 0.22, y1, x2 - w * 0.28, y1 + h * 0.33), kMist);
  Shape(painter, grid, grid.Box(x1 + w * 0.17, y1 + h * 0.56, x2 - w * 0.17, y2), kPaper);
}

void DrawSave(QPainter& painter, const TGrid& grid) {
  DrawFloppy(painter, grid, 3, 3, 21, 21);
  // At size 16 both x edges snap to 9.5, so the box has no width left; its outline, in the same
  // ink as the fill, still shows it.
  Shape(painter, grid, grid.Box(13, 5, 14, 7), kInk);
}

// The undo arrow in design units; redo is its mirror image.
QPainterPath TurnArrow() {
  QPainterPath shaft;
  shaft.moveTo(8, 10);
  shaft.lineTo(13, 10);
  shaft.cubicTo(17.5, 10, 20.5, 12.8, 20.5, 16.3);
  shaft.cubicTo(20.5, 18.2, 19.8, 19.3, 19.0, 20.3);
  QPainterPathStroker stroker;
  // The width is in design units, because the finished outline is scaled later by Map together
  // with the head.
  stroker.setWidth(4.2);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  QPainterPath head;
  head.addPolygon(QPolygonF({QPointF(2, 10), QPointF(10, 3.5), QPointF(10, 16.5)}));
  head.closeSubpath();
  // Uniting the shaft with the head gives one outline, so Shape draws no line where they meet.
  return stroker.createStroke(shaft).united(head).simplified();
}

void DrawTurn(QPainter& painter, const TGrid& grid, bool redo) {
  Shape(painter, grid, grid.Map(TurnArrow(), redo), kBlue);
}

void DrawQuit(QPainter& painter, const TGrid& grid) {
  Shape(painter, grid, grid.Box(3, 2, 15, 22), kMist);
  Shape(painter, grid, grid.Polygon({{3, 2}, {10, 4}, {10, 23}, {3, 22}}), kWood);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kInk);
  // At size 16 the radius would be 0.67 pixels; the limit of 0.8 keeps the knob visible.
  const double knob = std::max(0.8, grid.Len(1.0));
  painter.drawEllipse(grid.F(8.3, 13), knob, knob);
  // Painted last because the arrow crosses the frame's right edge at 15.
  Shape(painter, grid,
        grid.Polygon({{11, 9.5}, {15.5, 9.5}, {15.5, 5}, {22.5, 12}, {15.5, 19}, {15.5, 14.5}, {11, 14.5}}),
        kRed);
}

// Head and shoulders of a portrait in pixels, the head centred on (cx, cy) in design units; scale 1 is
// 18 units wide and reaches 15 units below the head's centre.
QPainterPath Bust(const TGrid& grid, double cx, double cy, double scale) {
  auto at = [&](double x, double y) { return grid.F(cx + x * scale, cy + y * scale); };
  QPainterPath bust;
  // The head ends 4.8 units below its centre and the shoulders begin at 6, which leaves a gap of
  // 1.2 units between them, times the scale.
  bust.addEllipse(at(0, 0), grid.Len(4.3 * scale), grid.Len(4.8 * scale));
  QPainterPath shoulders;
  shoulders.moveTo(at(-9, 15));
  shoulders.cubicTo(at(-9, 8), at(-5, 6), at(0, 6));
  shoulders.cubicTo(at(5, 6), at(9, 8), at(9, 15));
  shoulders.closeSubpath();
  return bust.united(shoulders);
}

void DrawComparison(QPainter& painter, const TGrid& grid) {
  const QRectF left = grid.Rect(2, 4, 12, 20);
  const QRectF right = grid.Rect(12, 4, 22, 20);
  painter.setPen(Qt::NoPen);
  painter.fillRect(left, kMist);
  painter.fillRect(right, kRoseLight);
  // One path serves both halves, so the two colours meet exactly at the dividing line. It reaches
  // down to 10.5 + 15 * 0.75 = 21.75 units, past the picture's lower edge at 20, and the clip
  // rectangles cut off the rest.
  const QPainterPath bust = Bust(grid, 12, 10.5, 0.75);
  painter.save();
  painter.setClipRect(left);
  painter.setBrush(kAsh);
  painter.drawPath(bust);
  // Replaces the left clip instead of intersecting with it; an intersection would leave nothing of
  // the right half.
  painter.setClipRect(right);
  painter.setBrush(kSilhouette);
  painter.drawPath(bust);
  // Drops the clip before the frame is drawn, as half of the frame's pen width lies outside the
  // picture's edge.
  painter.restore();
  Shape(painter, grid, grid.Box(2, 4, 22, 20), Qt::NoBrush);
  painter.setPen(QPen(kInk, grid.Pen()));
  painter.drawLine(grid.S(12, 4), grid.S(12, 20));
}

void DrawSaveSpot(QPainter& painter, const TGrid& grid) {
  // The gradient's centre is snapped in the same way as the circle's, so the colours stay
  // concentric with the disc at every size.
  QRadialGradient spot(grid.S(10, 10), grid.Len(8));
  spot.setColorAt(0, kLipstick);
  spot.setColorAt(0.55, kRose);
  spot.setColorAt(1, kRoseLight);
  Shape(painter, grid, grid.Circle(10, 10, 8), spot);
  DrawFloppy(painter, grid, 11.5, 11.5, 22.5, 22.5);
}

void DrawUsedProducts(QPainter& painter, const TGrid& grid) {
  Shape(painter, grid, grid.Polygon({{4, 2}, {15, 2}, {20, 7}, {20, 22}, {4, 22}}), kPaper);
  Shape(painter, grid, grid.Polygon({{15, 2}, {15, 7}, {20, 7}}), kMist);
  const std::array<QColor, 3> swatches{kLipstick, kPeach, kPlum};
  for (int row = 0; row < 3; ++row) {
    // The rows are centred on 9, 13.5 and 18. A swatch is 3 units high, which leaves 1.5 units
    // between two of them.
    const double y = 9 + row * 4.5;
    painter.fillRect(QRectF(grid.F(6.5, y - 1.5), grid.F(10.5, y + 1.5)), swatches[row]);
    painter.setPen(QPen(kInk, grid.Pen()));
    painter.drawLine(grid.S(11.5, y), grid.S(17.5, y));
  }
}

void DrawHelp(QPainter& painter, const TGrid& grid) {
  Shape(painter, grid, grid.Circle(12, 12, 10), kBlue);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawPath(QuestionMark(grid, 12, 11.5, 1.0));
}

void DrawContextHelp(QPainter& painter, const TGrid& grid) {
  Shape(painter, grid,
        grid.Polygon({{2, 1.5}, {2, 17.5}, {5.8, 14}, {8.5, 20}, {11, 19}, {8.5, 13}, {13.5, 13}}), kPaper);
  // The outlined mark comes after the pointer, so it stays whole where the two come close.
  Shape(painter, grid, QuestionMark(grid, 17.5, 14, 1.15), kBlue);
}

void DrawAbout(QPainter& painter, const TGrid& grid) {
  Shape(painter, grid, grid.Circle(12, 12, 10), kTeal);
  QPainterPath stem;
  stem.moveTo(grid.F(12, 10.5));
  stem.lineTo(grid.F(12, 17));
  // Round caps add half the width at both ends: a stem 2.8 units wide reaches from 9.1 to 18.4.
  // The dot ends at 6.8 + 1.6 = 8.4, so 0.7 units stay free between them.
  Glyph(painter, stem, std::max(1.5, grid.Len(2.8)), Qt::white);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(grid.F(12, 6.8), std::max(0.9, grid.Len(1.6)), std::max(0.9, grid.Len(1.6)));
}

void DrawProgramIcon(QPainter& painter, const TGrid& grid) {
  const QPainterPath tile = grid.RoundRect(1, 1, 23, 23, 5);
  QLinearGradient blush(grid.F(0, 1), grid.F(0, 23));
  blush.setColorAt(0, kBlush);
  blush.setColorAt(1, kRoseLight);
  Shape(painter, grid, tile, blush);

  painter.save();
  // The bust reaches down to 9 + 15 = 24 units, one beyond the tile's edge at 23, and its
  // shoulders would also show outside the rounded corner, so the tile is the clip.
  painter.setClipPath(tile);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kSilhouette);
  painter.drawPath(Bust(grid, 10, 9, 1.0));
  painter.restore();

  // A lipstick leaning over the portrait, drawn upright around its collar and then turned.
  painter.save();
  // Moving the origin before rotating makes the collar the pivot; the coordinates below are
  // offsets from it, y running downwards. They use F, since points snapped before a turn of 30
  // degrees would not land on whole pixels anyway.
  painter.translate(grid.F(17, 14));
  painter.rotate(30);
  auto part = [&](double x1, double y1, double x2, double y2) {
    QPainterPath path;
    path.addRect(QRectF(grid.F(x1, y1), grid.F(x2, y2)));
    return path;
  };
  QPainterPath bullet;
  bullet.moveTo(grid.F(-2.2, -1));
  bullet.lineTo(grid.F(-2.2, -5.5));
  bullet.quadTo(grid.F(-2, -8), grid.F(2.2, -9.2));
  bullet.lineTo(grid.F(2.2, -1));
  bullet.closeSubpath();
  Shape(painter, grid, bullet, kLipstick);
  // The collar starts at -1.5 and the bullet ends at -1, so the collar, painted later, hides the
  // bullet's lower outline.
  Shape(painter, grid, part(-2.8, -1.5, 2.8, 1.5), kGoldLight);
  Shape(painter, grid, part(-3.2, 1.5, 3.2, 9), kGold);
  painter.restore();
}

void Draw(TActionIcon which, QPainter& painter, const TGrid& grid) {
  // A new enumerator needs a case here. A value that matches none draws nothing and leaves the
  // image transparent.
  switch (which) {
    case TActionIcon::Open:
      return DrawOpen(painter, grid);
    case TActionIcon::Save:
      return DrawSave(painter, grid);
    case TActionIcon::Undo:
      return DrawTurn(painter, grid, false);
    case TActionIcon::Redo:
      return DrawTurn(painter, grid, true);
    case TActionIcon::Quit:
      return DrawQuit(painter, grid);
    case TActionIcon::ComparisonWindow:
      return DrawComparison(painter, grid);
    case TActionIcon::SaveSpot:
      return DrawSaveSpot(painter, grid);
    case TActionIcon::UsedProducts:
      return DrawUsedProducts(painter, grid);
    case TActionIcon::Help:
      return DrawHelp(painter, grid);
    case TActionIcon::ContextHelp:
      return DrawContextHelp(painter, grid);
    case TActionIcon::About:
      return DrawAbout(painter, grid);
    case TActionIcon::ProgramIcon:
      return DrawProgramIcon(painter, grid);
  }
}

QIcon Build(TActionIcon which) {
  QIcon icon;
  // Pen width and snapping depend on the size, so every pixmap is drawn afresh and not scaled from
  // a larger one.
  for (int size : kSizes) icon.addPixmap(QPixmap::fromImage(DrawnIconImage(which, size)));
  return icon;
}

}  // namespace

QImage DrawnIconImage(TActionIcon which, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised pixels; they must be cleared before antialiased edges are
  // blended into them.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  Draw(which, painter, TGrid(size));
  // Ends painting before the image is returned, so no active painter still refers to it.
  painter.end();
  return image;
}

QIcon ActionIcon(TActionIcon which) {
  const int index = static_cast<int>(which);
  // Must come before the cache is indexed, since an enumeration can carry a value outside its
  // enumerators through a cast.
  if (index < 0 || index >= kIconCount) throw std::invalid_argument("ActionIcon: unknown icon");
  static std::array<QIcon, kIconCount> cache;
  // A null QIcon marks a slot that is not built yet. The slots are filled without a lock, which is
  // why calls must stay on one thread.
  if (cache[index].isNull()) cache[index] = Build(which);
  return cache[index];
}
