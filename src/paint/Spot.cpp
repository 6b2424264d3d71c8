/*
 * Paints one round spot into the layer. PaintSpot checks the sizes, clips the spot's square to the
 * picture and runs up to three passes in a fixed order: gloss marking, colour, lightening. The
 * colour pass blends each row with float estimates and flags the doubtful pixels, which FixFlagged
 * then redoes exactly. Falloff rows and rounding tables are held per thread and carried from spot
 * to spot.
 */
#include "paint/Spot.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "paint/FalloffRows.h"
#include "paint/Gloss.h"
#include "paint/IntensityRounding.h"
#include "paint/SpotArithmetic.h"
#include "paint/SpotKernel.h"
#include "platform/core/Rounding.h"

namespace {

// Falloff rows are kept for the last radius and weight, which stay the same over a stroke; rows
// of radii above kCachedRadius are made for the spot's own window only.
constexpr int kCachedRadius = 512;

TFalloffRows& FalloffRowsFor(int r, uint8_t w, int64_t dxFrom, int64_t dxTo) {
  thread_local std::unique_ptr<TFalloffRows> rows;
  if (r <= kCachedRadius) {
    if (!rows || rows->Radius() != r || rows->Weight() != w || !rows->Covers(-r, r))
      rows = std::make_unique<TFalloffRows>(r, w, -r, r);
  } else {
    rows = std::make_unique<TFalloffRows>(r, w, dxFrom, dxTo);
  }
  // The reference is good only until the next call on this thread, which may replace the object.
  return *rows;
}

// The exact second roundings of the last two intensities in use (paint and restore strokes
// alternate).
TIntensityRounding& IntensityRoundingFor(double intensity) {
  thread_local std::unique_ptr<TIntensityRounding> slots[2];
  for (auto& s : slots)
    if (s && s->Intensity() == intensity) return *s;
  // The table made last moves to slot 1 and the older one is replaced: after A and then B, a third
  // intensity C drops A.
  std::swap(slots[0], slots[1]);
  slots[0] = std::make_unique<TIntensityRounding>(intensity);
  return *slots[0];
}

// Redoes the flagged pixels of a run exactly. x0 is the run's first column, dy its row's offset.
void FixFlagged(const TSpotParams& p, TColor32* px, const TColor32* src, const float* t,
                const uint32_t* flags, int count, int64_t x0, int64_t dy) {
  TIntensityRounding* rounding = nullptr;
  for (int i = 0; i < count; ++i) {
    if (flags[i] == 0) continue;
    // P is taken as the colour before the blend, so the run blenders must leave flagged pixels
    // unwritten.
    const TColor32 P = px[i];
    const TColor32 S = p.Paint ? p.Color : src[i];
    // Here the first rounding itself is in doubt, so the float falloff cannot be used and the
    // pixel is computed from its distance.
    if (flags[i] & kMixTie) {
      const int64_t dx = x0 + i - p.Center.X;
      const double d = std::sqrt(double(dx * dx + dy * dy)) / p.Radius;
      px[i] = BlendSpotPixel(S, P, d, p.Intensity, p.Weight, p.Paint, p.SpotAlpha);
      continue;
    }
    // The first rounding was clear: redo its estimate, take the second from the exact table.
    if (!rounding) rounding = &IntensityRoundingFor(p.Intensity);
    uint32_t out = p.Paint ? uint32_t(p.SpotAlpha) << 24 : (P & 0xFF000000u);
    for (const int shift : {16, 8, 0}) {
      const int pc = int((P >> shift) & 0xFF), sc = int((S >> shift) & 0xFF);
      const int m = int(RoundFloatToEven(BlendEstimate(float(pc), float(sc), t[i])));
      out |= uint32_t((*rounding)(m, pc)) << shift;
    }
    px[i] = out;
  }
}

void ColourPass(const TSpotParams& p, const TRect& sq, TBitmap32& layer, const TBitmap32& orig) {
  thread_local std::vector<uint32_t> flags;
  const int cx = p.Center.X, cy = p.Center.Y;
  const TBlendConsts k{float(RedComponent(p.Color)), float(GreenComponent(p.Color)),
                       float(BlueComponent(p.Color)), IntensityEstimateFor(p.Intensity),
                       uint32_t(p.SpotAlpha) << 24};
  TFalloffRows& rows = FalloffRowsFor(p.Radius, p.Weight, int64_t(sq.Left) - cx, int64_t(sq.Right) - 1 - cx);
  flags.resize(size_t(sq.Width()));

  for (int y = sq.Top; y < sq.Bottom; ++y) {
    const int64_t dy = int64_t(y) - cy;
    // Row indexes its storage by |dy| and accepts 0 .. r only.
    if (dy < -p.Radius || dy > p.Radius) continue;
    const TFalloffRows::TRow row = rows.Row(std::abs(dy));
    const int64_t xs = std::max<int64_t>(sq.Left, cx + row.DxFrom);
    const int64_t xe = std::min<int64_t>(sq.Right, cx + row.DxTo + 1);
    if (xs >= xe) continue;
    const int count = int(xe - xs);
    // Values starts at column cx + DxFrom, not at xs: with cx 10, DxFrom -5 and xs 8 the run
    // starts at index 3.
    const float* t = row.Values + (xs - cx - row.DxFrom);
    TColor32* px = layer.ScanLine(y) + xs;
    const TColor32* src = orig.ScanLine(y) + xs;
    const int flagged = p.Paint ? BlendRunPaint(px, t, count, k, flags.data())
                                : BlendRunRestore(px, src, t, count, k, flags.data());
    if (flagged) FixFlagged(p, px, src, t, flags.data(), count, xs, dy);
  }
}

}  // namespace

// Dividing by the view scale turns view pixels into bitmap pixels: an outline of 5 at scale 2 is
// 2.5, which rounds to the even 2.
int SpotRadius(int outlineRadius, float viewScale) {
  return int(RoundHalfEven((long double)outlineRadius / viewScale));
}

// Each channel is rounded twice: MixChannel's result goes into IntensityChannel together with the
// same current value. Painting sets the spot's alpha, restoring keeps the current one.
TColor32 BlendSpotPixel(TColor32 source, TColor32 current, double distance, double intensity, uint8_t weight,
                        bool paint, uint8_t spotAlpha) {
  const TFalloff falloff = SpotFalloff(distance, weight);
  const uint32_t a = paint ? spotAlpha : AlphaComponent(current);
  uint32_t result = a << 24;
  for (const int shift : {16, 8, 0}) {
    const int s = int((source >> shift) & 0xFF), c = int((current >> shift) & 0xFF);
    result |= uint32_t(IntensityChannel(MixChannel(s, c, falloff), c, intensity)) << shift;
  }
  return result;
}

TSpotResult PaintSpot(const TSpotParams& p, TBitmap32& layer, const TBitmap32& orig, TGlossMatrix& gloss) {
  const int W = layer.Width(), H = layer.Height();
  const bool glossPasses = p.Paint && p.Gloss > 0;
  if (orig.Width() != W || orig.Height() != H) return {};
  if (glossPasses && (gloss.Width() != W || gloss.Height() != H)) return {};

  // A 64-bit radius makes the edge sums below 64-bit too, so a centre near the int limits cannot
  // overflow them.
  const int64_t r = p.Radius;
  int64_t left = p.Center.X - r, top = p.Center.Y - r, right = p.Center.X + r, bottom = p.Center.Y + r;
  left = std::max<int64_t>(left, 0);
  // A spot that lies wholly outside returns the default result. One that just touches the border,
  // such as left == W, goes on to an empty square and returns true with nothing painted.
  if (left > W || right < 0) return {};
  right = std::min<int64_t>(right, W);
  top = std::max<int64_t>(top, 0);
  if (top > H || bottom < 0) return {};
  bottom = std::min<int64_t>(bottom, H);
  // Right and bottom are exclusive: centre 10 and radius 5 cover columns 5 to 14.
  const TRect square{int(left), int(top), int(right), int(bottom)};
  if (square.IsEmpty()) return {true, square};

  if (glossPasses) MarkGloss(orig, square, gloss);
  // A white product with nonzero gloss lays no colour; with gloss above 0 such a spot only
  // lightens.
  if (!(p.Paint && p.Gloss != 0 && p.WhiteProduct)) ColourPass(p, square, layer, orig);
  // Lightening must come last: it reads the marks set by MarkGloss and raises the lightness of the
  // colour just laid, which ColourPass would otherwise blend over.
  if (glossPasses) LightenGloss(square, p.Center, p.Radius, p.Gloss, layer, gloss);
  return {true, square};
}
