#pragma once
#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Color32.h"
#include "platform/widgets/ButtonCategory.h"
#include "platform/widgets/ButtonItem.h"

class QScrollBar;
class TImageList;

// A list of collapsible categories, each a header over rows of gradient-filled buttons that
// show a glyph from Images() with the caption under it. Buttons are ButtonWidth x ButtonHeight
// and flow left to right, as many per row as the width holds; a header is HeaderHeight tall.
// An expanded category with n buttons in c columns takes HeaderHeight + ceil(n / c) *
// ButtonHeight pixels, a collapsed one HeaderHeight. A vertical scroll bar appears when the
// categories need more height than the list has. All sizes are widget pixels.
//
// Clicking a header toggles its Collapsed flag and fires OnCategoryCollapse; clicking a button
// selects it and then runs its OnClick. A disabled list is drawn greyed and ignores the mouse.
class TCategoryButtons : public QWidget {
  Q_OBJECT

 public:
  static constexpr int ButtonWidth = 40;
  static constexpr int ButtonHeight = 25;
  static constexpr int HeaderHeight = 25;
  static constexpr TColor RegularButtonColor = 7895160;      // grey
  static constexpr TColor SelectedButtonColor = 0x0000FF00;  // lime

  // A button: category index and item index within it; both -1 for none.
  struct TItemRef {
    int Category = -1;
    int Item = -1;
    bool Valid() const { return Category >= 0 && Item >= 0; }
    bool operator==(const TItemRef&) const = default;
  };

  explicit TCategoryButtons(QWidget* parent = nullptr);
  ~TCategoryButtons() override;

  // Appends an expanded, empty category; the list keeps ownership.
  TButtonCategory* AddCategory(const QString& caption = QString());
  int CategoryCount() const { return static_cast<int>(FCategories.size()); }
  // Throws std::out_of_range for an index outside 0..CategoryCount()-1.
  TButtonCategory* Category(int index) const;
  // Appends a button to a category and returns its index within it. Throws std::out_of_range
  // for an unknown category.
  int AddItem(int category, const QString& caption, const QString& hint, int imageIndex,
              TButtonClickEvent onClick = TButtonClickEvent());

  TItemRef SelectedItem() const { return FSelected; }
  // Selects a button without running its OnClick. Throws std::out_of_range for an unknown one.
  void SelectItem(int category, int item);
  void ClearSelection();

  // Source of the glyphs; not owned, may be null (no glyphs).
  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* images);

  // Fill behind the categories; the window's face colour until set.
  QColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(const QColor& color);

  // Height all categories take as laid out now, at the list's width less the scroll bar when
  // that is shown.
  int ContentHeight() const { return FContentHeight; }
  // Where a header or button is on the widget now, scrolling included; a button of a
  // collapsed category has an empty rectangle. Throw std::out_of_range for unknown indices.
  QRect HeaderRect(int category) const;
  QRect ItemRect(int category, int item) const;
  // The button's tool tip: its hint, led by the whole caption on a line of its own when the
  // button shows the caption cut short. Throws std::out_of_range for an unknown button.
  QString ItemToolTip(int category, int item) const;
  // caption as its button shows it: cut short with an ellipsis when it does not fit.
  static QString ShownCaption(const QString& caption);

  // Runs after a header click has toggled the category's Collapsed flag.
  std::function<void(TCategoryButtons* sender, int category)> OnCategoryCollapse;
  // Runs for every wheel turn over the list with the angle delta (120 per notch, positive away
  // from the user). Returning false lets the list scroll as well, when it has a scroll bar. The
  // event passes on to the parent only when there is no handler and the list did not scroll.
  std::function<bool(TCategoryButtons* sender, int delta)> OnMouseWheel;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  friend class TButtonCategory;

  // What lies under a widget point: a header (Item -1), a button, or nothing (Category -1).
  TItemRef HitTest(const QPoint& pos) const;
  void Relayout();
  void LayoutForWidth(int width);
  int ScrollOffset() const;
  void UpdateItem(const TItemRef& ref);
  void CategoryChanged(const TButtonCategory& category, bool relayout);
  void PaintHeader(QPainter& p, const TButtonCategory& category, const QRect& r) const;
  void PaintButton(QPainter& p, const TButtonItem& item, const QRect& r, bool selected) const;

  std::vector<std::unique_ptr<TButtonCategory>> FCategories;
  std::vector<int> FCategoryTop;  // content y of each header
  int FColumns = 1;
  int FLayoutWidth = 0;
  int FContentHeight = 0;
  TItemRef FSelected;
  TItemRef FPressed;
  TImageList* FImages = nullptr;
  QColor FBackgroundColor;
  QScrollBar* FScrollBar;
};
