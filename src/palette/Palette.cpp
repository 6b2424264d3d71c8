/*
 * Builds the product list from one parse of the palette file and serves lookups by image index.
 */
#include "palette/Palette.h"

#include <utility>

#include "platform/core/IniFile.h"

THistoryRecord TProduct::Record(int category) const {
  THistoryRecord r;
  r.Category = static_cast<uint16_t>(category);
  r.Caption = Item.Section;
  r.Name = History.Name;
  r.Color = History.Color;
  r.Link = History.Link;
  return r;
}

TPalette::TPalette(const std::string& paletteFile) {
  const TMemIniFile ini(paletteFile);
  FCategoryCount = GetCategoryCount(ini);
  std::vector<TPaletteItem> items = ReadPaletteItems(ini);
  FProducts.reserve(items.size());
  for (TPaletteItem& item : items) {
    TProduct product;
    product.Settings = ReadProductSettings(ini, item.Section);
    product.History = ReadHistoryFields(ini, item.Section);
    // The item is moved last because both reads above still need its Section.
    product.Item = std::move(item);
    FProducts.push_back(std::move(product));
  }
}

const TProduct* TPalette::Product(int imageIndex) const {
  // The negative test comes first, since the cast would turn -1 into a huge index.
  if (imageIndex < 0 || size_t(imageIndex) >= FProducts.size()) return nullptr;
  return &FProducts[size_t(imageIndex)];
}
