#pragma once
#include <cstdint>

// A Bitmap32 pixel: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31, not premultiplied.
using TColor32 = uint32_t;
// A Windows colour value: red in bits 0-7, green 8-15, blue 16-23 ("$00BBGGRR").
// Values with the high byte 0x80 name system colours (0x80000000 + index).
using TColor = int32_t;

constexpr TColor32 Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
constexpr uint8_t RedComponent(TColor32 c) { return (c >> 16) & 0xFF; }
constexpr uint8_t GreenComponent(TColor32 c) { return (c >> 8) & 0xFF; }
constexpr uint8_t BlueComponent(TColor32 c) { return c & 0xFF; }
constexpr uint8_t AlphaComponent(TColor32 c) { return c >> 24; }
void Color32ToRGB(TColor32 c, uint8_t& r, uint8_t& g, uint8_t& b);
void Color32ToRGBA(TColor32 c, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a);

// Windows colour to TColor32 with alpha 255; system colours are resolved to their usual values.
TColor32 Color32FromWinColor(TColor c);
// TColor32 to a Windows colour value (alpha dropped).
TColor WinColorFromColor32(TColor32 c);
// System colour resolution (clBtnFace, clWindow, ...); plain colours are returned unchanged.
TColor ColorToRGB(TColor c);

// RGB <-> HSL, all components in [0, 1], single precision, Round half to even.
void RGBtoHSL(TColor32 c, float& H, float& S, float& L);
TColor32 HSLtoRGB(float H, float S, float L);  // alpha 255
