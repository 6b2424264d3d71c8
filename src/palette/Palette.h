#pragma once
#include <string>
#include <vector>

#include "document/HistoryRecord.h"
#include "palette/PaletteFile.h"

// One product of the palette: its button, how it paints and what the used-products page says.
struct TProduct {
  TPaletteItem Item;          // section, colour, category, glyph caption, hint, image index
  TProductSettings Settings;  // alpha, weight, gloss, picture path
  THistoryFields History;     // name, colour as written, link; each empty when missing

  // The used-products entry of a stroke painted with this product while category (0-based) is
  // the current one.
  THistoryRecord Record(int category) const;
};

// The palette file read once: its category count and every product section in file order (what
// ReadPaletteItems, ReadProductSettings and ReadHistoryFields give for it). The window reads it
// when it loads the palette; strokes and the used-products page take it from here.
class TPalette {
 public:
  TPalette() = default;
  // Parses paletteFile once; a missing file gives a palette without categories or products.
  explicit TPalette(const std::string& paletteFile);

  int CategoryCount() const { return FCategoryCount; }
  // Product k has image index k (Item.ImageIndex), whatever its category.
  const std::vector<TProduct>& Products() const { return FProducts; }
  // The product whose glyph has imageIndex; null when there is none.
  const TProduct* Product(int imageIndex) const;

 private:
  int FCategoryCount = 0;
  std::vector<TProduct> FProducts;
};
