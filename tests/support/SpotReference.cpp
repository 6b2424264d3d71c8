/*
 * Computes one spot on a layer in plain loops, rounding halves to even. ReferencePaintSpot drives
 * the other functions: it clips the square, blurs a copy of the original to find pixels brighter
 * than their surroundings, marks those that also pass the ring test, blends colour inside the
 * circle and then lightens the marked pixels. The gloss matrix carries the marks from the first
 * pass to the last, and marks left there by earlier spots count as well.
 */
#include "support/SpotReference.h"

#include <algorithm>
#include <cmath>

namespace {

long double ChannelSum(TColor32 c) { return RedComponent(c) + GreenComponent(c) + BlueComponent(c); }

// A third of a whole number is never a tie: a sum of 100 gives 33, 101 gives 34.
int RoundedMean(TColor32 c) { return int(nearbyintl(ChannelSum(c) / 3.0L)); }

int Channel(TColor32 c, int shift) { return int((c >> shift) & 0xFF); }

}  // namespace

// Mixes S over P by t, then that result over P by I. With d 0.5 and w 2, t is 0.75; for channels S
// 200 and P 100 m is 175, and I 0.5 gives 137.5, which rounds to the even 138. A w of 0 makes t 0
// and keeps P's colour.
TColor32 ReferenceBlendSpotPixel(TColor32 S, TColor32 P, double d, double I, uint8_t w, bool paint,
                                 uint8_t spotAlpha) {
  // 1. t := 1 - d^w by repeated multiplication; 0^0 = 1.
  long double power = 1.0L;
  for (int i = 0; i < w; ++i) power = power * d;
  // Both weights are rounded to double before the long double products. Carrying more digits could
  // tip a value near a half the other way.
  const double t = double(1.0L - power);
  const double oneMinusT = double(1.0L - t);
  // 3. Alpha.
  const uint32_t a = paint ? spotAlpha : AlphaComponent(P);
  uint32_t result = a << 24;
  for (int shift : {16, 8, 0}) {
    // 2. m := Round(S * t + P * (1 - t)).
    const long double m =
        nearbyintl(Channel(S, shift) * (long double)t + Channel(P, shift) * (long double)oneMinusT);
    // 4. f := Round(m * I + (1 - I) * P).
    const long double f = nearbyintl(m * (long double)I + (1.0L - (long double)I) * Channel(P, shift));
    result |= uint32_t(f) << shift;
  }
  return result;
}

// Blurs rows, then columns, with a running sum over the window. A radius of 0 or less returns
// nothing and leaves source alone; otherwise source ends up holding the rounded result of the row
// pass, and the full blur is returned.
std::optional<TBitmap32> ReferenceBoxBlur(TBitmap32& source, int radius) {
  if (radius <= 0) return std::nullopt;
  const int w = source.Width(), h = source.Height();
  TBitmap32 D;
  D.Assign(source);
  // n counts only the window's pixels inside the image. The added half lifts 10.2 to 11; a whole
  // mean becomes a tie, so 10 stays 10 while 11 becomes 12. An all-white window reaches 256, hence
  // the cap.
  auto out = [](long double sum, int n) {
    long double v = nearbyintl(sum / n + 0.5L);
    return uint32_t(v > 255 ? 255 : v);
  };
  // Horizontal pass.
  for (int y = 0; y < h; ++y) {
    long double sr = 0, sg = 0, sb = 0;
    int n = 0;
    for (int x = 0; x < w; ++x) {
      if (x == 0) {
        for (long long i = (long long)x - radius; i <= (long long)x + radius; ++i)
          if (i >= 0 && i < w) {
            const TColor32 c = source.Pixel(int(i), y);
            sr += RedComponent(c), sg += GreenComponent(c), sb += BlueComponent(c), ++n;
          }
      } else {
        // One pixel leaves and one enters: with radius 2, going to x = 3 drops column 0 and adds
        // column 5. The sums hold whole numbers, so adding and subtracting leaves no drift; long
        // long keeps a huge radius from overflowing.
        const long long out1 = (long long)x - radius - 1, in1 = (long long)x + radius;
        if (out1 >= 0 && out1 < w) {
          const TColor32 c = source.Pixel(int(out1), y);
          sr -= RedComponent(c), sg -= GreenComponent(c), sb -= BlueComponent(c), --n;
        }
        if (in1 >= 0 && in1 < w) {
          const TColor32 c = source.Pixel(int(in1), y);
          sr += RedComponent(c), sg += GreenComponent(c), sb += BlueComponent(c), ++n;
        }
      }
      D.SetPixel(x, y, 0xFF000000u | out(sr, n) << 16 | out(sg, n) << 8 | out(sb, n));
    }
  }
  // Source := a copy of D.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) source.SetPixel(x, y, D.Pixel(x, y));
  // Vertical pass.
  for (int x = 0; x < w; ++x) {
    long double sr = 0, sg = 0, sb = 0;
    int n = 0;
    for (int y = 0; y < h; ++y) {
      if (y == 0) {
        for (long long i = (long long)y - radius; i <= (long long)y + radius; ++i)
          if (i >= 0 && i < h) {
            // Reads the row pass already rounded to whole channels, which is why D was copied back
            // into source first.
            const TColor32 c = source.Pixel(x, int(i));
            sr += RedComponent(c), sg += GreenComponent(c), sb += BlueComponent(c), ++n;
          }
      } else {
        const long long out1 = (long long)y - radius - 1, in1 = (long long)y + radius;
        if (out1 >= 0 && out1 < h) {
          const TColor32 c = source.Pixel(x, int(out1));
          sr -= RedComponent(c), sg -= GreenComponent(c), sb -= BlueComponent(c), --n;
        }
        if (in1 >= 0 && in1 < h) {
          const TColor32 c = source.Pixel(x, int(in1));
          sr += RedComponent(c), sg += GreenComponent(c), sb += BlueComponent(c), ++n;
        }
      }
      D.SetPixel(x, y, 0xFF000000u | out(sr, n) << 16 | out(sg, n) << 8 | out(sb, n));
    }
  }
  return D;
}

// Looks at square outlines at distances step, 2 * step and so on around the pixel, and one outline
// with a large enough share of darker pixels suffices. Outlines are clamped to the image, so near
// an edge they shrink.
bool ReferenceIsGlossCandidate(int X, int Y, const TBitmap32& B, int step, int rings, double ratio) {
  const int lc = RoundedMean(B.Pixel(X, Y));
  for (int k = 1; k <= rings; ++k) {
    const int x1 = std::max(X - step * k, 0), x2 = std::min(X + step * k, B.Width() - 1);
    const int y1 = std::max(Y - step * k, 0), y2 = std::min(Y + step * k, B.Height() - 1);
    int dark = 0, total = 0;
    auto visit = [&](int x, int y) {
      ++total;
      if (RoundedMean(B.Pixel(x, y)) < lc) ++dark;
    };
    // The four sides overlap, so each corner is counted twice in both dark and total. An unclamped
    // outline at distance 3 makes 28 visits; at ratio 0.8 that needs 23 darker ones.
    for (int x = x1; x <= x2; ++x) visit(x, y1);
    for (int y = y1; y <= y2; ++y) visit(x2, y);
    for (int x = x2; x >= x1; --x) visit(x, y2);
    for (int y = y2; y >= y1; --y) visit(x1, y);
    if (dark > total * (long double)ratio) return true;
  }
  return false;
}

TSpotResult ReferencePaintSpot(const TSpotParams& p, TBitmap32& layer, const TBitmap32& orig,
                               TGlossMatrix& gloss) {
  const int r = p.Radius;
  const TPoint c = p.Center;
  // The layer's size bounds the loops over orig and gloss too, so both must be at least as large.
  const int W = layer.Width(), H = layer.Height();
  // 3. The square, clipped.
  int left = c.X - r, top = c.Y - r, right = c.X + r, bottom = c.Y + r;
  if (left < 0) left = 0;
  // A square that only touches an edge passes these tests and yields an empty rectangle, still
  // with true.
  if (left > W || right < 0) return {};
  if (right > W) right = W;
  if (top < 0) top = 0;
  if (top > H || bottom < 0) return {};
  if (bottom > H) bottom = H;

  const bool glossPasses = p.Paint && p.Gloss > 0;
  // 4. Marking pass.
  if (glossPasses) {
    TBitmap32 S;
    // Only the clipped square is copied, so pixels outside it do not enter the blur's means, and
    // orig stays unchanged.
    S.SetSize(right - left, bottom - top);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) S.SetPixel(x - left, y - top, orig.Pixel(x, y));
    std::optional<TBitmap32> G = ReferenceBoxBlur(S, 10);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const TColor32 o = orig.Pixel(x, y), b = G->Pixel(x - left, y - top);
        const long double diff = ChannelSum(o) / 3 - ChannelSum(b) / 3;
        // Marks are set over the whole square, not just the circle, and this function does not
        // clear them. A mean of 130 over a blurred 124 qualifies, over 125 it does not.
        if (diff > 5 && ReferenceIsGlossCandidate(x, y, orig, 3, 2, 0.8)) gloss(x, y) = 1;
      }
  }
  // 5. Colour pass.
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const double D = std::sqrt(double((c.X - x) * (c.X - x) + (c.Y - y) * (c.Y - y)));
      // A pixel exactly on the radius keeps its colour, as d = 1 makes t 0, but when painting it
      // still takes SpotAlpha. A radius of 0 leaves an empty square, so D / r does not divide by
      // zero.
      if (D > r) continue;
      // Without Paint the spot blends back toward the original picture and keeps the layer's
      // alpha. A white product with gloss skips the blend.
      const TColor32 pixel = layer.Pixel(x, y);
      if (!p.Paint)
        layer.SetPixel(x, y,
                       ReferenceBlendSpotPixel(orig.Pixel(x, y), pixel, D / r, p.Intensity, p.Weight, false,
                                               p.SpotAlpha));
      else if (!(p.Gloss != 0 && p.WhiteProduct))
        layer.SetPixel(
            x, y, ReferenceBlendSpotPixel(p.Color, pixel, D / r, p.Intensity, p.Weight, true, p.SpotAlpha));
    }
  // 6. Lightening pass.
  if (glossPasses) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const double D = std::sqrt(double((c.X - x) * (c.X - x) + (c.Y - y) * (c.Y - y)));
        if (!(D < r) || gloss(x, y) == 0) continue;
        // Counts unmarked pixels in the 3 x 3 block, with border pixels repeated at the image's
        // edge. The pixel itself is marked, so n is at most 8 and m runs from 1 to 9.
        int n = 0;
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy)
            if (gloss(std::clamp(x + dx, 0, W - 1), std::clamp(y + dy, 0, H - 1)) == 0) ++n;
        const float k = float((long double)p.Gloss / 512);
        const float s = 0.09765625f;
        const int m = n + 1;
        float Hue, Sat, L;
        const TColor32 pixel = layer.Pixel(x, y);
        RGBtoHSL(pixel, Hue, Sat, L);
        const float L0 = L;
        // More marked neighbours give a larger gain and a higher cap. With Gloss 16, k is 0.03125:
        // from L 0.5, m = 1 gives 0.78125, m = 5 is capped at 0.51171875, and m = 9 has a cap
        // below 0.5, so the last test keeps the old lightness.
        L = float((10 - m) * (long double)k + L);
        if (L > 1 - m * (long double)s) L = float(1 - m * (long double)s);
        if (L < L0) L = L0;
        layer.SetPixel(x, y, (HSLtoRGB(Hue, Sat, L) & 0x00FFFFFFu) | (pixel & 0xFF000000u));
      }
  }
  return {true, TRect{left, top, right, bottom}};
}
