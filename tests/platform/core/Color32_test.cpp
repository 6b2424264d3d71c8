#include "platform/core/Color32.h"

#include <gtest/gtest.h>

#include <array>

TEST(Color32, PacksAndUnpacksChannels) {
  EXPECT_EQ(Color32(0x11, 0x22, 0x33, 0x44), 0x44112233u);
  EXPECT_EQ(Color32(0x11, 0x22, 0x33), 0xFF112233u);
  uint8_t r, g, b, a;
  Color32ToRGBA(0x80FF4001u, r, g, b, a);
  EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{0xFF, 0x40, 0x01, 0x80}));
}

TEST(Color32, WindowsColours) {
  struct {
    TColor win;
    TColor32 expected;
  } const cases[] = {
      {0x00563412, 0xFF123456u},          // $00BBGGRR: red in the low byte
      {0x000000FF, 0xFFFF0000u},          // clRed
      {TColor(0x8000000F), 0xFFF0F0F0u},  // clBtnFace
      {TColor(0x80000005), 0xFFFFFFFFu},  // clWindow
      {TColor(0x80000008), 0xFF000000u},  // clWindowText
      {TColor(0x8000000D), 0xFF0078D7u},  // clHighlight
      {TColor(0x800000FF), 0xFF000000u},  // unknown system colour
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.win);
    EXPECT_EQ(Color32FromWinColor(c.win), c.expected);
  }
  EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456);
  EXPECT_EQ(ColorToRGB(TColor(0x8000000F)), 0x00F0F0F0);
  EXPECT_EQ(WinColorFromColor32(0x80123456u), 0x00563412);
}

TEST(Color32, RGBtoHSL) {
  struct {
    TColor32 c;
    float H, S, L;
  } const cases[] = {
      {Color32(128, 128, 128), 0.0f, 0.0f, 128 / 255.0f},  // grey: no hue, no saturation
      {Color32(255, 0, 0), 0.0f, 1.0f, 0.5f},
      {Color32(0, 0, 255), 4.0f / 6.0f, 1.0f, 0.5f},               // blue is the maximum
      {Color32(0, 255, 0), 2.0f / 6.0f, 1.0f, 0.5f},               // green is the maximum
      {Color32(255, 0, 153), 0.9f, 1.0f, 0.5f},                    // negative hue wraps by +1
      {Color32(100, 50, 50), 0.0f, 1.0f / 3.0f, 150 / 510.0f},     // L < 0.5: d / (M + m)
      {Color32(200, 100, 100), 0.0f, 100 / 210.0f, 300 / 510.0f},  // L >= 0.5: d / (2 - M - m)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.c);
    float H, S, L;
    RGBtoHSL(c.c, H, S, L);
    EXPECT_FLOAT_EQ(H, c.H);
    EXPECT_FLOAT_EQ(S, c.S);
    EXPECT_FLOAT_EQ(L, c.L);
  }
}

TEST(Color32, HSLtoRGB) {
  struct {
    float H, S, L;
    TColor32 expected;
  } const cases[] = {
      {0.7f, 0.0f, 0.5f, Color32(128, 128, 128)},     // grey: 127.5 rounds to even 128
      {0.0f, 0.0f, 2.5f / 255.0f, Color32(2, 2, 2)},  // 2.5 rounds to even 2
      {0.0f, 1.0f, 0.5f, Color32(255, 0, 0)},
      {1.0f / 3.0f, 1.0f, 0.5f, Color32(0, 255, 0)},
      {2.0f / 3.0f, 1.0f, 0.5f, Color32(0, 0, 255)},
      {0.0f, 0.5f, 0.25f, Color32(96, 32, 32)},     // L <= 0.5: m2 = L (1 + S)
      {0.0f, 1.0f, 0.75f, Color32(255, 128, 128)},  // L > 0.5: m2 = L + S - L S
      {0.9f, 1.0f, 0.5f, Color32(255, 0, 153)},     // H + 1/3 wraps past 1
      {0.1f, 1.0f, 0.5f, Color32(255, 153, 0)},     // H - 1/3 wraps below 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.H << ", " << c.S << ", " << c.L);
    EXPECT_EQ(HSLtoRGB(c.H, c.S, c.L), c.expected);
  }
}
