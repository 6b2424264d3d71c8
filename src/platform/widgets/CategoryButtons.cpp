/*
 * Lays out collapsible categories of equally sized buttons in a vertical list, paints them and
 * turns mouse input into selection, collapsing and click calls. Relayout computes the column
 * count, category tops and content height in unscrolled coordinates. Painting and hit testing both
 * read these and apply ScrollOffset, so Relayout must run after a change of items, collapsed state
 * or size. A mouse press only records what it hit; the release acts if it hits the same target.
 */
#include "platform/widgets/CategoryButtons.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/widgets/ImageList.h"
#include "platform/widgets/PlainText.h"
#include "platform/widgets/QtColor.h"

namespace {

QFont ListFont(int pixelSize, bool bold = false) {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// Inside a button cell: the glyph's top row and the caption's line.
constexpr int kGlyphTop = 1;
constexpr int kCaptionTop = 16;
// The caption's room under the glyph: the button's face less its outline.
constexpr int kCaptionWidth = TCategoryButtons::ButtonWidth - 4;
constexpr int kCaptionPixels = 7;

}  // namespace

TCategoryButtons::TCategoryButtons(QWidget* parent)
    : QWidget(parent),
      FBackgroundColor(palette().color(QPalette::Window)),
      FScrollBar(new QScrollBar(Qt::Vertical, this)) {
  // Qt then does not clear the background first, so paintEvent has to fill the whole clip itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
  setFont(ListFont(11));  // 8 pt at 96 dpi
  FScrollBar->hide();
  FScrollBar->setCursor(Qt::ArrowCursor);
  // Scrolling needs a repaint but no new layout, since the stored positions do not include the
  // scroll offset.
  connect(FScrollBar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
  Relayout();
}

TCategoryButtons::~TCategoryButtons() = default;

TButtonCategory* TCategoryButtons::AddCategory(const QString& caption) {
  // The constructor is private and open to this class as a friend, which std::make_unique is not.
  // Holding categories by pointer keeps the returned addresses valid when the vector grows.
  FCategories.push_back(
      std::unique_ptr<TButtonCategory>(new TButtonCategory(this, CategoryCount(), caption)));
  Relayout();
  return FCategories.back().get();
}

TButtonCategory* TCategoryButtons::Category(int index) const {
  if (index < 0 || index >= CategoryCount())
    throw std::out_of_range("category buttons: no category " + std::to_string(index) + " (count " +
                            std::to_string(CategoryCount()) + ")");
  return FCategories[index].get();
}

int TCategoryButtons::AddItem(int category, const QString& caption, const QString& hint, int imageIndex,
                              TButtonClickEvent onClick) {
  auto& items = Category(category)->FItems;
  items.push_back(TButtonItem{caption, hint, imageIndex, std::move(onClick)});
  Relayout();
  return static_cast<int>(items.size()) - 1;
}

void TCategoryButtons::SelectItem(int category, int item) {
  // Throwing here, before anything changes, leaves the old selection in place on a bad index.
  Category(category)->Item(item);  // range check
  UpdateItem(FSelected);
  FSelected = {category, item};
  UpdateItem(FSelected);
}

void TCategoryButtons::ClearSelection() {
  UpdateItem(FSelected);
  FSelected = {};
}

void TCategoryButtons::SetImages(TImageList* images) {
  FImages = images;
  update();
}

void TCategoryButtons::SetBackgroundColor(const QColor& color) {
  FBackgroundColor = color;
  update();
}

QRect TCategoryButtons::HeaderRect(int category) const {
  Category(category);  // range check
  return QRect(0, FCategoryTop[category] - ScrollOffset(), FLayoutWidth, HeaderHeight);
}

QRect TCategoryButtons::ItemRect(int category, int item) const {
  const TButtonCategory* cat = Category(category);
  cat->Item(item);  // range check
  // A collapsed category has no cells on screen; the empty rectangle also makes UpdateItem repaint
  // nothing.
  if (cat->Collapsed()) return QRect();
  const int top = FCategoryTop[category] - ScrollOffset() + HeaderHeight;
  // Cells fill row by row: with 3 columns, item 7 lies in column 1 of row 2.
  return QRect(item % FColumns * ButtonWidth, top + item / FColumns * ButtonHeight, ButtonWidth,
               ButtonHeight);
}

// Gives category and item for a button, the category with item -1 for a header, and an empty
// reference for anything else.
TCategoryButtons::TItemRef TCategoryButtons::HitTest(const QPoint& pos) const {
  const int y = pos.y() + ScrollOffset();
  if (pos.x() < 0 || pos.x() >= FLayoutWidth || y < 0 || y >= FContentHeight) return {};
  // The first top beyond y belongs to the category after the one hit. With tops 0, 20 and 90, y =
  // 50 finds index 2, so the category is 1. The bounds check above ensures that there is a
  // category and that y is not above the first top.
  const auto next = std::upper_bound(FCategoryTop.begin(), FCategoryTop.end(), y);
  const int category = static_cast<int>(next - FCategoryTop.begin()) - 1;
  const int local = y - FCategoryTop[category] - HeaderHeight;
  if (local < 0) return {category, -1};
  const int column = pos.x() / ButtonWidth;
  const int item = local / ButtonHeight * FColumns + column;
  // The strip right of the last full column needs its own test: its column number equals FColumns,
  // which would otherwise select the first button of the next row.
  if (column >= FColumns || item >= FCategories[category]->ItemCount()) return {};
  return {category, item};
}

void TCategoryButtons::LayoutForWidth(int width) {
  FLayoutWidth = std::max(width, 0);
  // At least one column, even when the list is narrower than a button; the row count below divides
  // by this.
  FColumns = std::max(1, FLayoutWidth / ButtonWidth);
  FCategoryTop.resize(FCategories.size());
  int y = 0;
  for (size_t i = 0; i < FCategories.size(); ++i) {
    FCategoryTop[i] = y;
    y += HeaderHeight;
    // Rows are rounded up: 7 buttons in 3 columns take (7 + 2) / 3 = 3 rows.
    if (!FCategories[i]->Collapsed())
      y += (FCategories[i]->ItemCount() + FColumns - 1) / FColumns * ButtonHeight;
  }
  FContentHeight = y;
}

// Lays out at full width first and, if that is too high, again without the bar's width. Fewer
// columns can only keep or raise the height, so the bar is still needed after the second pass.
void TCategoryButtons::Relayout() {
  LayoutForWidth(width());
  const bool scroll = FContentHeight > height();
  if (scroll) {
    const int barWidth = FScrollBar->sizeHint().width();
    LayoutForWidth(width() - barWidth);
    FScrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
    // Must follow the second layout, which may have changed FContentHeight.
    FScrollBar->setRange(0, FContentHeight - height());
    FScrollBar->setPageStep(height());
    FScrollBar->setSingleStep(ButtonHeight);
  } else {
    // Makes the list start at the top when the bar is next needed.
    FScrollBar->setValue(0);
  }
  FScrollBar->setVisible(scroll);
  update();
}

int TCategoryButtons::ScrollOffset() const { return FScrollBar->isVisible() ? FScrollBar->value() : 0; }

void TCategoryButtons::UpdateItem(const TItemRef& ref) {
  if (ref.Valid()) update(ItemRect(ref.Category, ref.Item));
}

void TCategoryButtons::CategoryChanged(const TButtonCategory& category, bool relayout) {
  if (relayout)
    Relayout();
  else
    update(HeaderRect(category.Index()));
}

void TCategoryButtons::PaintHeader(QPainter& p, const TButtonCategory& category, const QRect& r) const {
  const QColor color = QColorFromWinColor(category.Color());
  // drawRect with a one-pixel pen reaches one pixel beyond the rectangle at the right and bottom,
  // so the frame is kept that much smaller.
  const QRect frame = r.adjusted(1, 1, -2, -2);
  if (category.GradientColor() == TButtonCategory::NoColor) {
    p.fillRect(frame, color);
  } else {
    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, QColorFromWinColor(category.GradientColor()));
    p.fillRect(frame, gradient);
  }
  p.setPen(color.darker(140));
  p.drawRect(frame);

  const QColor text = QColorFromWinColor(category.TextColor());
  const int cx = frame.left() + 9, cy = frame.center().y();
  // The arrow points right when collapsed and down when open.
  const QPolygon arrow = category.Collapsed()
                             ? QPolygon({QPoint(cx - 2, cy - 4), QPoint(cx + 2, cy), QPoint(cx - 2, cy + 4)})
                             : QPolygon({QPoint(cx - 4, cy - 2), QPoint(cx + 4, cy - 2), QPoint(cx, cy + 2)});
  p.setPen(text);
  p.setBrush(text);
  p.drawPolygon(arrow);
  p.setBrush(Qt::NoBrush);

  p.setFont(ListFont(11, true));
  const QRect textRect = frame.adjusted(18, 0, -4, 0);
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(category.Caption(), Qt::ElideRight, textRect.width()));
}

void TCategoryButtons::PaintButton(QPainter& p, const TButtonItem& item, const QRect& r,
                                   bool selected) const {
  const QColor face = QColorFromWinColor(selected ? SelectedButtonColor : RegularButtonColor);
  const QRect button = r.adjusted(1, 0, -2, -2);  // outline included: one pixel apart from its neighbours
  QLinearGradient gradient(button.topLeft(), button.bottomLeft());
  gradient.setColorAt(0, face.lighter(160));
  gradient.setColorAt(1, face);
  p.fillRect(button, gradient);
  p.setPen(face.darker(160));
  p.drawRect(button);

  if (FImages && item.ImageIndex >= 0 && item.ImageIndex < FImages->Count())
    FImages->Draw(p, r.left() + (r.width() - FImages->Width()) / 2, r.top() + kGlyphTop, item.ImageIndex);

  p.setPen(Qt::black);
  p.setFont(ListFont(kCaptionPixels));
  const QRect caption(button.left() + 1, r.top() + kCaptionTop, kCaptionWidth,
                      ButtonHeight - kCaptionTop - 1);
  p.drawText(caption, Qt::AlignHCenter | Qt::AlignTop, ShownCaption(item.Caption));
}

// Shared by PaintButton and ItemToolTip, so the tooltip can tell that a caption was shortened by
// comparing this result with the original.
QString TCategoryButtons::ShownCaption(const QString& caption) {
  return QFontMetrics(ListFont(kCaptionPixels)).elidedText(caption, Qt::ElideRight, kCaptionWidth);
}

// Adds the full caption only where the button cannot show it, and leaves out a hint that would
// merely repeat it.
QString TCategoryButtons::ItemToolTip(int category, int item) const {
  const TButtonItem& button = FCategories.at(size_t(category))->Items().at(size_t(item));
  if (ShownCaption(button.Caption) == button.Caption) return button.Hint;
  if (button.Hint.isEmpty() || button.Hint == button.Caption) return button.Caption;
  return button.Caption + QLatin1Char('\n') + button.Hint;
}

void TCategoryButtons::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QRect clip = e->rect();
  p.fillRect(clip, FBackgroundColor);
  const int offset = ScrollOffset();
  for (int i = 0; i < CategoryCount(); ++i) {
    const TButtonCategory& category = *FCategories[i];
    const int top = FCategoryTop[i] - offset;
    // Tops increase with the index, so the remaining categories lie below the clip too.
    if (top > clip.bottom()) break;
    const QRect header(0, top, FLayoutWidth, HeaderHeight);
    if (header.intersects(clip)) PaintHeader(p, category, header);
    if (category.Collapsed()) continue;
    const int rowsTop = top + HeaderHeight;
    const int firstRow = std::max(0, (clip.top() - rowsTop) / ButtonHeight);
    // If the clip ends just above the buttons, the negative difference truncates to row 0; the
    // intersects test below then rejects its cells.
    const int lastRow = (clip.bottom() - rowsTop) / ButtonHeight;
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int column = 0; column < FColumns; ++column) {
        const int item = row * FColumns + column;
        // lastRow depends on the clip alone and can lie beyond the category's last row; this check
        // stops those rows as well as a partly filled one.
        if (item >= category.ItemCount()) break;
        const QRect cell(column * ButtonWidth, rowsTop + row * ButtonHeight, ButtonWidth, ButtonHeight);
        if (cell.intersects(clip))
          PaintButton(p, category.Items()[item], cell, FSelected == TItemRef{i, item});
      }
    }
  }
  // A half-transparent layer of the window colour over the finished picture makes a disabled list
  // look faded.
  if (!isEnabled()) {
    QColor veil = palette().color(QPalette::Window);
    veil.setAlpha(150);
    p.fillRect(clip, veil);
  }
}

bool TCategoryButtons::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QWidget::event(e);
  const auto* help = static_cast<QHelpEvent*>(e);
  const TItemRef hit = HitTest(help->pos());
  if (hit.Valid())
    ShowPlainToolTip(*help, ItemToolTip(hit.Category, hit.Item), this, ItemRect(hit.Category, hit.Item));
  else
    QToolTip::hideText();
  return true;
}

// The width decides the number of columns and the height whether the bar is needed.
void TCategoryButtons::resizeEvent(QResizeEvent*) { Relayout(); }

void TCategoryButtons::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(e);
}

void TCategoryButtons::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) FPressed = HitTest(e->position().toPoint());
}

void TCategoryButtons::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const TItemRef hit = HitTest(e->position().toPoint());
  // A press and a release that both hit nothing compare equal, so the category has to be checked
  // as well.
  const bool same = hit.Category >= 0 && hit == FPressed;
  FPressed = {};
  if (!same) return;
  if (hit.Item < 0) {
    TButtonCategory& category = *FCategories[hit.Category];
    // Set directly instead of through SetCollapsed; the layout is then brought up to date before
    // OnCategoryCollapse runs, so the handler sees the new positions.
    category.FCollapsed = !category.FCollapsed;
    Relayout();
    if (OnCategoryCollapse) OnCategoryCollapse(this, hit.Category);
    return;
  }
  // Has to come before the click handler, which may ask the list which button is selected.
  SelectItem(hit.Category, hit.Item);
  // A copy: the handler may add items, which moves the stored ones.
  const TButtonClickEvent onClick = FCategories[hit.Category]->Items()[hit.Item].OnClick;
  if (onClick) onClick(this);
}

void TCategoryButtons::wheelEvent(QWheelEvent* e) {
  const int delta = e->angleDelta().y();
  const bool handled = OnMouseWheel && OnMouseWheel(this, delta);
  const bool scrolls = !handled && FScrollBar->isVisible();
  // One wheel notch is 120 units and moves three button rows; multiplying first keeps small steps,
  // so a delta of 40 still moves one row. A positive delta scrolls up, and the bar limits the
  // value to its range.
  if (scrolls) FScrollBar->setValue(FScrollBar->value() - delta * 3 * ButtonHeight / 120);
  // With an OnMouseWheel handler set, the event is accepted even if the handler returned false, so
  // it does not pass on to the parent widget.
  e->setAccepted(OnMouseWheel || scrolls);
}
