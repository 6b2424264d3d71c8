// kosmara-product-pictures: draws the product picture of every product of a palette file: a
// 120 x 80 BMP swatch of the product colour, shaded from top to bottom, with a highlight whose
// strength follows "Gloss". Each picture is written as OUTDIR/<FileName>.

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/Files.h"
#include "platform/core/IniFile.h"

namespace {

// Reads the palette, and for each section after the first that names a picture, computes a swatch
// pixel by pixel and saves it. A pixel's signed distance from the swatch edge decides whether it
// shows background, a blended edge, a dark rim or the shaded body. Colours stay in floating point
// through all these steps and are rounded to bytes only at the end. The first picture that fails
// ends the run, leaving those already written in place.
constexpr int kWidth = 120, kHeight = 80;
constexpr double kLeft = 10, kTop = 10, kRight = 110, kBottom = 70, kRadius = 12;

struct TRgb {
  double R, G, B;
};

TRgb Mix(TRgb a, TRgb b, double t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}
TRgb Scale(TRgb a, double f) { return {a.R * f, a.G * f, a.B * f}; }

// Distance from (x, y) inward to the edge of the rounded swatch; negative outside.
double InsideDistance(double x, double y) {
  // The nearest point of the inner rectangle, x 22 to 98 and y 22 to 58. A point within it is
  // measured to the nearest straight side, any other by its distance from that rectangle: (10.5,
  // 40.5) gives 12 - 11.5 = 0.5, while the corner point (10.5, 10.5) gives about -4.3.
  const double cx = std::clamp(x, kLeft + kRadius, kRight - kRadius);
  const double cy = std::clamp(y, kTop + kRadius, kBottom - kRadius);
  const double dx = x - cx, dy = y - cy;
  if (dx == 0 && dy == 0) return std::min({x - kLeft, kRight - x, y - kTop, kBottom - y});
  return kRadius - std::sqrt(dx * dx + dy * dy);
}

bool DrawPicture(const std::string& path, int color, int gloss) {
  // Red is in the lowest byte, so 255 is pure red.
  TRgb product{double(color & 0xFF), double((color >> 8) & 0xFF), double((color >> 16) & 0xFF)};
  const bool clear = (color & 0xFFFFFF) == 0xFFFFFF && gloss > 0;  // a gloss-only product
  // On white the highlight, which blends towards white, would not show, so a pale blue-grey stands
  // in.
  if (clear) product = {214, 222, 232};
  const TRgb background{248, 246, 244};
  const double shine = std::clamp(gloss, 0, 100) / 100.0;

  FIBITMAP* bmp = FreeImage_Allocate(kWidth, kHeight, 24);
  if (!bmp) return false;
  for (int y = 0; y < kHeight; ++y) {
    // FreeImage stores the bottom row first, so y = 0, the top, goes to the last scan line.
    BYTE* line = FreeImage_GetScanLine(bmp, kHeight - 1 - y);
    for (int x = 0; x < kWidth; ++x) {
      // Sampled at the pixel's centre.
      const double px = x + 0.5, py = y + 0.5;
      const double inside = InsideDistance(px, py);
      TRgb c = background;
      if (inside > 0) {
        // From 1.12 at the top edge through 1 at y = 40 to 0.88 at the bottom.
        TRgb body = Scale(product, 1.12 - 0.24 * (py - kTop) / (kBottom - kTop));
        const double hx = (px - 42) / 24, hy = (py - 24) / 8;
        // 1 at the highlight's centre (42, 24), falling to 0 on an ellipse 24 wide and 8 high to
        // each side.
        const double h = 1 - (hx * hx + hy * hy);
        if (h > 0) body = Mix(body, {255, 255, 255}, shine * h);
        if (inside < 1.5) body = Scale(body, 0.7);
        // Softens the outline: a pixel 0.5 inside is half background.
        c = Mix(background, body, std::min(inside, 1.0));
      }
      // Clamping must precede the byte conversion: 255 * 1.12 is 285.6.
      line[x * 3 + FI_RGBA_RED] = BYTE(std::lround(std::clamp(c.R, 0.0, 255.0)));
      line[x * 3 + FI_RGBA_GREEN] = BYTE(std::lround(std::clamp(c.G, 0.0, 255.0)));
      line[x * 3 + FI_RGBA_BLUE] = BYTE(std::lround(std::clamp(c.B, 0.0, 255.0)));
    }
  }
  const bool ok = FreeImage_Save(FIF_BMP, bmp, path.c_str(), BMP_DEFAULT);
  FreeImage_Unload(bmp);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kosmara-product-pictures PALETTE OUTDIR\n");
    return 2;
  }
  const std::string palette = argv[1];
  std::string folder = argv[2];
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!FileExists(palette)) {
    std::fprintf(stderr, "kosmara-product-pictures: no palette file at %s\n", palette.c_str());
    return 1;
  }
  if (!ForceDirectories(folder)) {
    std::fprintf(stderr, "kosmara-product-pictures: cannot create %s\n", folder.c_str());
    return 1;
  }
  const TMemIniFile ini(palette);
  const std::vector<std::string> sections = ini.ReadSections();
  // Starts at 1 because the first section is not treated as a product.
  for (size_t k = 1; k < sections.size(); ++k) {
    const std::string name = ExtractFileName(ini.ReadString(sections[k], "FileName", ""));
    if (name.empty()) continue;
    if (!DrawPicture(folder + name, ini.ReadInteger(sections[k], "Color", 0),
                     ini.ReadInteger(sections[k], "Gloss", 0))) {
      std::fprintf(stderr, "kosmara-product-pictures: cannot write %s%s\n", folder.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}
