#include "platform/core/Color32.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Default Windows system colours by index (COLOR_SCROLLBAR = 0 ... COLOR_MENUBAR = 30), as
// 0xRRGGBB. Unknown indices resolve to black, as the system does.
constexpr uint32_t kSystemColors[] = {
    0xC8C8C8,  // scroll bar
    0x000000,  // desktop background
    0x99B4D1,  // active caption
    0xBFCDDB,  // inactive caption
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x646464,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0x000000,  // caption text
    0xB4B4B4,  // active border
    0xF4F7FC,  // inactive border
    0xABABAB,  // application workspace
    0x0078D7,  // highlight
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // grey text
    0x000000,  // button text
    0x000000,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3D dark shadow
    0xE3E3E3,  // 3D light
    0x000000,  // tooltip text
    0xFFFFE1,  // tooltip background
    0x000000,  // (unused)
    0x0066CC,  // hot-tracked item
    0xB9D1EA,  // gradient active caption
    0xD7E4F2,  // gradient inactive caption
    0x3399FF,  // menu highlight
    0xF0F0F0,  // menu bar
};

uint8_t RoundChannel(float v) {
  float r = std::nearbyint(255.0f * v);
  if (!(r >= 0.0f)) return 0;  // also NaN
  return r > 255.0f ? 255 : static_cast<uint8_t>(r);
}

float HueValue(float m1, float m2, float h) {
  h -= std::floor(h);
  if (6.0f * h < 1.0f) return m1 + (m2 - m1) * 6.0f * h;
  if (2.0f * h < 1.0f) return m2;
  if (3.0f * h < 2.0f) return m1 + (m2 - m1) * (2.0f / 3.0f - h) * 6.0f;
  return m1;
}

}  // namespace

void Color32ToRGB(TColor32 c, uint8_t& r, uint8_t& g, uint8_t& b) {
  r = RedComponent(c);
  g = GreenComponent(c);
  b = BlueComponent(c);
}

void Color32ToRGBA(TColor32 c, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) {
  Color32ToRGB(c, r, g, b);
  a = AlphaComponent(c);
}

TColor ColorToRGB(TColor c) {
  if (c >= 0) return c;
  unsigned index = uint32_t(c) & 0xFF;
  if (index >= std::size(kSystemColors)) return 0;
  uint32_t rgb = kSystemColors[index];
  return TColor(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

TColor32 Color32FromWinColor(TColor c) {
  uint32_t v = uint32_t(ColorToRGB(c));
  return Color32(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

TColor WinColorFromColor32(TColor32 c) {
  return TColor(RedComponent(c) | (GreenComponent(c) << 8) | (BlueComponent(c) << 16));
}

void RGBtoHSL(TColor32 c, float& H, float& S, float& L) {
  const float r = RedComponent(c) / 255.0f;
  const float g = GreenComponent(c) / 255.0f;
  const float b = BlueComponent(c) / 255.0f;
  const float M = std::max(r, std::max(g, b));
  const float m = std::min(r, std::min(g, b));
  L = (M + m) / 2.0f;
  if (M == m) {
    H = 0.0f;
    S = 0.0f;
    return;
  }
  const float d = M - m;
  S = L < 0.5f ? d / (M + m) : d / (2.0f - M - m);
  if (r == M)
    H = (g - b) / d;
  else if (g == M)
    H = 2.0f + (b - r) / d;
  else
    H = 4.0f + (r - g) / d;
  H = H / 6.0f;
  if (H < 0.0f) H = H + 1.0f;
}

TColor32 HSLtoRGB(float H, float S, float L) {
  if (S == 0.0f) {
    uint8_t v = RoundChannel(L);
    return Color32(v, v, v);
  }
  const float m2 = L <= 0.5f ? L * (1.0f + S) : L + S - L * S;
  const float m1 = 2.0f * L - m2;
  return Color32(RoundChannel(HueValue(m1, m2, H + 1.0f / 3.0f)), RoundChannel(HueValue(m1, m2, H)),
                 RoundChannel(HueValue(m1, m2, H - 1.0f / 3.0f)));
}
