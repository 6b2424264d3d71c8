#pragma once
#include <cstdint>

#include "platform/core/Bitmap32.h"
#include "platform/core/Geometry.h"

class TGlossMatrix;

// One spot of a make-up stroke, gathered by the window from the edit state.
struct TSpotParams {
  TPoint Center;              // bitmap pixels (the pointer through ControlToBitmap)
  int Radius = 0;             // painting radius in bitmap pixels (SpotRadius)
  bool Paint = true;          // true: blend toward Color; false: restore toward the photograph
  TColor32 Color = 0;         // product colour, alpha 255
  uint8_t SpotAlpha = 255;    // alpha of every pixel paint mode touches (low 8 bits of TBrush::Alpha)
  uint8_t Weight = 0;         // falloff exponent (low 8 bits of TBrush::Weight)
  double Intensity = 0;       // 0 .. 1: the category's intensity / 100 (paint), slider / 100 (restore)
  int Gloss = 0;              // gloss strength; above 0 the gloss passes run in paint mode
  bool WhiteProduct = false;  // the product colour is exactly white ($FFFFFF): with Gloss not 0
                              // such a gloss-only product lays no colour
};

struct TSpotResult {
  // False when the spot lies wholly outside the picture (nothing painted, no repaint).
  bool Repaint = false;
  // The clipped square (bitmap pixels, right/bottom exclusive); empty for radius 0.
  TRect Changed;
};

// Painting radius in bitmap pixels for an outline radius in view pixels: Round(outlineRadius /
// viewScale), half to even, the quotient in extended precision. viewScale > 0.
int SpotRadius(int outlineRadius, float viewScale);

// One pixel of a spot. t := 1 - distance^weight (repeated multiplication in extended precision,
// 0^0 = 1), held as a double; per channel m := Round(source * t + current * (1 - t)) with 1 - t held
// as a double, then Round(m * intensity + (1 - intensity) * current), every product and sum in
// extended precision, Round half to even. Alpha is spotAlpha in paint mode, current's alpha in
// restore mode. distance and intensity lie in 0 .. 1.
TColor32 BlendSpotPixel(TColor32 source, TColor32 current, double distance, double intensity, uint8_t weight,
                        bool paint, uint8_t spotAlpha);

// Paints one spot into layer (the drawing layer's bitmap). The square c - r .. c + r (right and
// bottom exclusive, so column c.x + r and row c.y + r are never visited) is clipped to the layer;
// a square that lies wholly outside paints nothing. Every visited pixel at distance D <= r from c
// (D = sqrt of the integer sum of squares, as a double) becomes BlendSpotPixel of it with the
// product colour (paint mode) or the pixel of orig (restore mode), at distance D / r. In paint mode
// with Gloss > 0 MarkGloss runs over the square before and LightenGloss after the colour.
// A square with nothing to visit (radius 0, or lying just beyond the right or bottom edge) still
// asks for a repaint, with an empty Changed. orig (the photograph) must have the layer's size, and
// so must gloss when the gloss passes run; otherwise nothing is painted and no repaint is asked for.
// Each thread keeps the falloff of the last radius and weight and the exact roundings of the last
// two intensities, so the spots of a stroke share them.
TSpotResult PaintSpot(const TSpotParams& params, TBitmap32& layer, const TBitmap32& orig,
                      TGlossMatrix& gloss);
