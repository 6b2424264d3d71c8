/*
 * Turns the brush's current settings into the parameters of one spot: the category must be a valid
 * index into three lists before its intensity is read, and pen pressure is applied last, to the
 * finished parameters.
 */
#include "paint/Brush.h"

std::optional<size_t> TBrush::CurrentCategory() const {
  const size_t i = static_cast<size_t>(Category);
  if (Category < 0 || i >= SpotSizes.size() || i >= SpotSizeSettings.size() || i >= Intensities.size())
    return std::nullopt;
  return i;
}

std::optional<TSpotParams> TBrush::Spot(TPoint center, int radius, bool paint, int restoreIntensity) const {
  const std::optional<size_t> category = CurrentCategory();
  // Restoring takes its intensity from the caller and needs no category; the dereference of
  // category below relies on this return.
  if (paint && !category) return std::nullopt;
  TSpotParams p;
  p.Center = center;
  p.Radius = radius;
  p.Paint = paint;
  p.Color = Color32FromWinColor(Color);
  p.SpotAlpha = static_cast<uint8_t>(Alpha & 0xFF);
  p.Weight = static_cast<uint8_t>(Weight & 0xFF);
  p.Intensity = (paint ? Intensities[*category] : restoreIntensity) / 100.0;
  p.Gloss = Gloss;
  p.WhiteProduct = Color == 0x00FFFFFF;
  if (Pressure) PressSpot(p, PressureMode, *Pressure);
  return p;
}
