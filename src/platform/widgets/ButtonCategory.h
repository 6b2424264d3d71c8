#pragma once
#include <QString>
#include <vector>

#include "platform/core/Color32.h"
#include "platform/widgets/ButtonItem.h"

class TCategoryButtons;

// A collapsible category of TCategoryButtons: a header and its buttons. Owned by the list;
// every setter repaints the list, and SetCollapsed lays it out again.
class TButtonCategory {
 public:
  // GradientColor value meaning "no gradient": the header is filled with Color alone.
  static constexpr TColor NoColor = 0x1FFFFFFF;

  TButtonCategory(const TButtonCategory&) = delete;
  TButtonCategory& operator=(const TButtonCategory&) = delete;

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  TColor Color() const { return FColor; }  // header colour (Windows colour value)
  void SetColor(TColor color);
  // Header gradient, from Color at the top to GradientColor at the bottom; NoColor for none.
  TColor GradientColor() const { return FGradientColor; }
  void SetGradientColor(TColor color);
  TColor TextColor() const { return FTextColor; }  // header caption colour
  void SetTextColor(TColor color);
  // A collapsed category shows its header only. Setting it fires no OnCategoryCollapse.
  bool Collapsed() const { return FCollapsed; }
  void SetCollapsed(bool collapsed);

  int Index() const { return FIndex; }
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  const std::vector<TButtonItem>& Items() const { return FItems; }
  // Throws std::out_of_range for an index outside 0..ItemCount()-1.
  const TButtonItem& Item(int index) const;

 private:
  friend class TCategoryButtons;
  TButtonCategory(TCategoryButtons* owner, int index, const QString& caption);

  TCategoryButtons* FOwner;
  int FIndex;
  QString FCaption;
  TColor FColor = 0x00F0F0F0;
  TColor FGradientColor = NoColor;
  TColor FTextColor = 0;
  bool FCollapsed = false;
  std::vector<TButtonItem> FItems;
};
