#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "paint/PenPressure.h"
#include "paint/Spot.h"
#include "platform/core/Color32.h"

// The brush and the product it lays: everything a spot is made of besides the pointer. Qt-free;
// the window's controls set it, and a stroke's spots are made from it (Spot) for the document
// to paint.
class TBrush {
 public:
  // ---- Categories ----
  // Each category's spot size as set on the slider, whatever the picture (read from the settings
  // file, kept as the slider moves); SpotSizes is it at the working scale of the open picture,
  // made anew from it at every opening (SpotSizesAtScale).
  std::vector<int> SpotSizeSettings;
  std::vector<int> SpotSizes;    // working-picture pixels
  std::vector<int> Intensities;  // 0 .. 100
  int Category = 0;              // the current category, 0-based

  // ---- The product (its palette section's values) ----
  TColor Color = 0;  // the product's colour (its glyph's), $00BBGGRR
  int Alpha = 128;   // the product's "Alpha"
  int Weight = 0;    // the product's "Weight": the falloff exponent
  int Gloss = 0;     // the product's "Gloss"; above 0 the spot lightens and the stroke's end
                     // clears the gloss marks

  // ---- The pen ----
  TPenPressure PressureMode = TPenPressure::Intensity;
  std::optional<double> Pressure;  // the pen's pressure while its event is handled; none for a mouse

  // Category as an index into SpotSizeSettings, SpotSizes and Intensities; nothing when it names
  // no category of the palette read (a palette without categories).
  std::optional<size_t> CurrentCategory() const;
  // The spot at center (bitmap pixels) of radius (bitmap pixels, SpotRadius): toward the product
  // colour at the current category's intensity (paint), or back toward the photograph at
  // restoreIntensity (0 .. 100); the pen's pressure shapes it (PressSpot). Nothing when painting
  // without a current category: there is no product to lay.
  std::optional<TSpotParams> Spot(TPoint center, int radius, bool paint, int restoreIntensity) const;
};
