/*
 * Holds a category's look and buttons and tells the owning list what a change requires: a header
 * repaint for caption and colours, a new layout for collapsing. Each setter stores its value
 * before calling CategoryChanged, because the list reads the category back when it lays out or
 * paints.
 */
#include "platform/widgets/ButtonCategory.h"

#include <stdexcept>
#include <string>

#include "platform/widgets/CategoryButtons.h"

TButtonCategory::TButtonCategory(TCategoryButtons* owner, int index, const QString& caption)
    : FOwner(owner), FIndex(index), FCaption(caption) {}

void TButtonCategory::SetCaption(const QString& caption) {
  FCaption = caption;
  FOwner->CategoryChanged(*this, false);
}

void TButtonCategory::SetColor(TColor color) {
  FColor = color;
  FOwner->CategoryChanged(*this, false);
}

void TButtonCategory::SetGradientColor(TColor color) {
  FGradientColor = color;
  FOwner->CategoryChanged(*this, false);
}

void TButtonCategory::SetTextColor(TColor color) {
  FTextColor = color;
  FOwner->CategoryChanged(*this, false);
}

void TButtonCategory::SetCollapsed(bool collapsed) {
  // An unchanged state returns here and costs no new layout.
  if (FCollapsed == collapsed) return;
  FCollapsed = collapsed;
  FOwner->CategoryChanged(*this, true);
}

const TButtonItem& TButtonCategory::Item(int index) const {
  if (index < 0 || index >= ItemCount())
    throw std::out_of_range("category " + std::to_string(FIndex) + ": no item " + std::to_string(index));
  return FItems[index];
}
