#pragma once
#include <optional>

#include "paint/Gloss.h"
#include "paint/Spot.h"
#include "platform/core/Bitmap32.h"

// The painting rules written out step by step, as plainly as they read: long double for every
// product and sum, nearbyintl (round to nearest, ties to even) for every Round, one sqrt per pixel,
// the platform's single-precision HSL. Slow on purpose; the program's kernels must give the same
// bits. Callers run under the default rounding mode.

TColor32 ReferenceBlendSpotPixel(TColor32 source, TColor32 current, double distance, double intensity,
                                 uint8_t weight, bool paint, uint8_t spotAlpha);

std::optional<TBitmap32> ReferenceBoxBlur(TBitmap32& source, int radius);

bool ReferenceIsGlossCandidate(int x, int y, const TBitmap32& bitmap, int step, int rings, double ratio);

// One whole spot: clipping, marking pass, colour pass, lightening pass.
TSpotResult ReferencePaintSpot(const TSpotParams& p, TBitmap32& layer, const TBitmap32& orig,
                               TGlossMatrix& gloss);
