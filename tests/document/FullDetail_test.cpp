#include "document/FullDetail.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "image/BitmapRows.h"
#include "image/FreeImageBitmap.h"
#include "image/FreeImagePictures.h"
#include "image/ImageLoader.h"
#include "image/ImageSaver.h"
#include "paint/Gloss.h"
#include "paint/Spot.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"

namespace {

int Channel(TColor32 c, int ch) { return int((c >> (8 * ch)) & 0xFF); }

// A photograph with fine grain: a slowly changing skin tone, each channel of each pixel moved by
// its own deterministic noise of up to +-24 levels. Opaque.
TBitmap32 GrainyPhoto(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-24, 24);
  TBitmap32 b;
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y,
                 Color32(uint8_t(190 + 20 * x / w + noise(rng)), uint8_t(140 + 20 * y / h + noise(rng)),
                         uint8_t(115 + noise(rng))));
  return b;
}

// w x h pixels of random colour, opaque.
TBitmap32 Noise(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  TBitmap32 b;
  b.SetSize(w, h);
  for (int i = 0; i < w * h; ++i) b.Bits()[i] = rng() | 0xFF000000u;
  return b;
}

// The view's picture and the drawing layer as the window keeps them after opening.
struct TWorking {
  TBitmap32 Base, Layer;
  explicit TWorking(const TBitmap32& picture) {
    Base.Assign(picture);
    Base.DrawMode = TDrawMode::dmBlend;
    Base.CombineMode = TCombineMode::cmMerge;
    Layer.Assign(Base);
  }
};

// A saved file read back at its full size, upright, alpha 255.
TBitmap32 Reloaded(const std::string& path) {
  TFreeImageBitmap dib(FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0));
  TFreeImageBitmap dib32(dib ? FreeImage_ConvertTo32Bits(dib.get()) : nullptr);
  TBitmap32 b;
  if (!dib32) return b;
  b.SetSize(int(FreeImage_GetWidth(dib32.get())), int(FreeImage_GetHeight(dib32.get())));
  for (int y = 0; y < b.Height(); ++y) {
    const auto* row =
        reinterpret_cast<const TColor32*>(FreeImage_GetScanLine(dib32.get(), b.Height() - 1 - y));
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, row[x] | 0xFF000000u);
  }
  return b;
}

// The working pixels (low, high) full pixel n of an axis lies between, by plain arithmetic:
// position (n + 0.5) * working / full - 0.5, clamped to the picture.
std::pair<int, int> Neighbours(int n, int full, int working) {
  const double p = std::clamp((n + 0.5) * working / full - 0.5, 0.0, double(working - 1));
  return {int(std::floor(p)), int(std::ceil(p))};
}

const TImageMetadata kNoMetadata;

}  // namespace

// ----- the kernel ------------------------------------------------------------------------------

TEST(FullDetail, NothingChangedGivesThePhotographsOwnRows) {
  const TBitmap32 base = Noise(10, 8, 1), photo = Noise(37, 29, 2);
  TBitmapRows rows(photo);
  TFullDetail detail(base, base, rows);
  for (int y = 0; y < photo.Height(); ++y) ASSERT_EQ(photo.ScanLine(y), detail.Row(y)) << y;
}

TEST(FullDetail, AtTheWorkingSizeTheResultIsTheComposedPicture) {
  const TBitmap32 base = Noise(13, 9, 3), composed = Noise(13, 9, 4);
  TBitmapRows rows(base);
  TFullDetail detail(base, composed, rows);
  for (int y = 0; y < 9; ++y) {
    const TColor32* row = detail.Row(y);
    for (int x = 0; x < 13; ++x)
      ASSERT_EQ(composed.Pixel(x, y) & 0x00FFFFFFu, row[x] & 0x00FFFFFFu) << x << "," << y;
  }
}

// One working rectangle changed by the same amount everywhere: full pixels drawing only on
// changed working pixels get photo + change (clamped), those drawing on none are the photograph's,
// and in between the change ramps smoothly with no step bigger than the scale allows.
TEST(FullDetail, ChangeIsAddedToThePhotographAndFadesWithoutSeams) {
  const struct {
    int W, H, FullW, FullH;
  } cases[] = {{20, 15, 80, 60}, {20, 15, 71, 49}, {7, 5, 23, 17}, {20, 15, 13, 11}};  // the last shrinks
  const int change[3] = {-90, 45, 70};  // blue, green, red: some sums leave 0 .. 255
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " to " + std::to_string(c.FullW) + "x" +
                 std::to_string(c.FullH));
    TBitmap32 base;
    base.SetSize(c.W, c.H);
    base.Clear(Color32(100, 120, 140));
    TBitmap32 composed;
    composed.Assign(base);
    const TRect rect{c.W / 4, c.H / 4, c.W * 3 / 5, c.H * 3 / 5};
    composed.FillRectS(rect.Left, rect.Top, rect.Right, rect.Bottom, Color32(170, 165, 50));
    const TBitmap32 photo = Noise(c.FullW, c.FullH, 9);
    TBitmapRows photoRows(photo);
    TFullDetail detail(base, composed, photoRows);
    const auto inside = [](std::pair<int, int> n, int low, int high) {
      return n.first >= low && n.second < high;
    };
    const auto outside = [](std::pair<int, int> n, int low, int high) {
      return n.second < low || n.first >= high;
    };
    for (int y = 0; y < c.FullH; ++y) {
      const TColor32* row = detail.Row(y);
      const auto ny = Neighbours(y, c.FullH, c.H);
      for (int x = 0; x < c.FullW; ++x) {
        const auto nx = Neighbours(x, c.FullW, c.W);
        const TColor32 p = photo.Pixel(x, y);
        ASSERT_EQ(p & 0xFF000000u, row[x] & 0xFF000000u);
        for (int ch = 0; ch < 3; ++ch) {
          const int got = Channel(row[x], ch) - Channel(p, ch);
          if (outside(nx, rect.Left, rect.Right) || outside(ny, rect.Top, rect.Bottom)) {
            ASSERT_EQ(0, got) << x << "," << y;
          } else if (inside(nx, rect.Left, rect.Right) && inside(ny, rect.Top, rect.Bottom)) {
            ASSERT_EQ(std::clamp(Channel(p, ch) + change[ch], 0, 255), Channel(row[x], ch)) << x << "," << y;
          } else if (Channel(row[x], ch) != 0 && Channel(row[x], ch) != 255) {  // between, unless clamped
            ASSERT_TRUE(change[ch] < 0 ? got >= change[ch] && got <= 0 : got <= change[ch] && got >= 0)
                << x << "," << y << " " << got;
          }
        }
      }
    }
    // Along the middle row of the rectangle, the change over a flat photograph steps by at most
    // the change times working / full size, plus one for rounding.
    TBitmap32 flat;
    flat.SetSize(c.FullW, c.FullH);
    flat.Clear(Color32(128, 128, 128));
    TBitmapRows flatRows(flat);
    TFullDetail onFlat(base, composed, flatRows);
    const int y = (rect.Top + rect.Bottom) / 2 * c.FullH / c.H;
    const TColor32* row = onFlat.Row(y);
    for (int ch = 0; ch < 3; ++ch) {
      const int most = int(std::ceil(std::abs(change[ch]) * double(c.W) / c.FullW)) + 1;
      for (int x = 1; x < c.FullW; ++x)
        ASSERT_LE(std::abs(Channel(row[x], ch) - Channel(row[x - 1], ch)), most)
            << "channel " << ch << " at " << x;
    }
  }
}

// Where full pixel n of an axis lies, by plain arithmetic: the working pixels it lies between and
// the higher one's weight in 1/256, rounded to the nearest.
std::array<int, 3> Between(int n, int full, int working) {
  const double p = std::clamp((n + 0.5) * working / full - 0.5, 0.0, double(working - 1));
  int low = int(std::floor(p));
  int weight = int(std::floor((p - low) * 256 + 0.5));
  if (weight == 256) ++low, weight = 0;
  return {low, std::min(low + 1, working - 1), weight};
}

// A stroke whose rows differ in width and colour (a diamond): every full pixel is the photograph's
// plus the bilinear sum of the change around it, rounded to the nearest and clamped, exactly; no
// row's change is left beside a narrower row.
TEST(FullDetail, StrokeRowsOfEveryWidthGiveThePlainBilinearSum) {
  for (const auto& [w, h, fullW, fullH] : {std::array{12, 10, 41, 37}, std::array{12, 10, 36, 30}}) {
    SCOPED_TRACE(std::to_string(fullW) + "x" + std::to_string(fullH));
    const TBitmap32 base = Noise(w, h, 5), photo = Noise(fullW, fullH, 6);
    TBitmap32 composed;
    composed.Assign(base);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (std::abs(x - 6) + std::abs(y - 5) <= 4)
          composed.SetPixel(x, y, Color32(uint8_t(25 * y), uint8_t(250 - 20 * y), uint8_t(20 * x)));
    TBitmapRows rows(photo);
    TFullDetail detail(base, composed, rows);
    for (int y = 0; y < fullH; ++y) {
      const TColor32* row = detail.Row(y);
      const auto [top, bottom, down] = Between(y, fullH, h);
      for (int x = 0; x < fullW; ++x) {
        const auto [left, right, across] = Between(x, fullW, w);
        for (int ch = 0; ch < 3; ++ch) {
          const auto change = [&](int i, int j) {
            return Channel(composed.Pixel(i, j), ch) - Channel(base.Pixel(i, j), ch);
          };
          const int64_t sum = int64_t(change(left, top)) * (256 - across) * (256 - down) +
                              int64_t(change(right, top)) * across * (256 - down) +
                              int64_t(change(left, bottom)) * (256 - across) * down +
                              int64_t(change(right, bottom)) * across * down;
          const int expected =
              std::clamp(Channel(photo.Pixel(x, y), ch) + int(std::floor((sum + 32768) / 65536.0)), 0, 255);
          ASSERT_EQ(expected, Channel(row[x], ch)) << "channel " << ch << " at " << x << "," << y;
        }
      }
    }
  }
}

// ----- saving from the photograph --------------------------------------------------------------

namespace {

// Pearson correlation of the high-pass parts (pixel minus its 3 x 3 mean, green channel) of a and
// b over rect.
double HighPassCorrelation(const TBitmap32& a, const TBitmap32& b, const TRect& rect) {
  const auto highPass = [](const TBitmap32& m, int x, int y) {
    int sum = 0;
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) sum += Channel(m.Pixel(x + i, y + j), 1);
    return Channel(m.Pixel(x, y), 1) - sum / 9.0;
  };
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
  for (int y = rect.Top; y < rect.Bottom; ++y)
    for (int x = rect.Left; x < rect.Right; ++x) {
      const double va = highPass(a, x, y), vb = highPass(b, x, y);
      sa += va, sb += vb, saa += va * va, sbb += vb * vb, sab += va * vb, n += 1;
    }
  return (sab - sa * sb / n) / std::sqrt((saa - sa * sa / n) * (sbb - sb * sb / n));
}

// Mean of channel ch over rect.
double Mean(const TBitmap32& m, const TRect& rect, int ch) {
  double sum = 0;
  for (int y = rect.Top; y < rect.Bottom; ++y)
    for (int x = rect.Left; x < rect.Right; ++x) sum += Channel(m.Pixel(x, y), ch);
  return sum / double((rect.Right - rect.Left) * (rect.Bottom - rect.Top));
}

}  // namespace

// A 4000 x 3000 PNG with grain, opened (working size 1024 x 768), one lipstick stroke in its top
// left corner, saved as PNG from the photograph.
TEST(FullDetailSaving, GrainShowsThroughTheStrokeAndTheRestIsThePhotograph) {
  TSandbox box;
  const TBitmap32 photo = GrainyPhoto(4000, 3000, 17);
  {
    TFreeImageBitmap dib32 = Bitmap32ToFreeImage(photo);
    TFreeImageBitmap dib(FreeImage_ConvertTo24Bits(dib32.get()));
    SavePicture(dib.get(), FIF_PNG, box.File("photo.png"), PNG_Z_BEST_SPEED);
  }
  const TLoadedImage image = LoadImageFile(box.File("photo.png"));
  ASSERT_EQ(1024, image.Bitmap.Width());
  ASSERT_EQ(768, image.Bitmap.Height());
  TWorking work(image.Bitmap);
  const TColor32 lipstick = Color32(150, 20, 60);
  TSpotParams spot;
  spot.Radius = 24;
  spot.Color = lipstick;
  spot.Weight = 4;
  spot.Intensity = 0.8;
  TGlossMatrix gloss(1024, 768);
  TRect changed{1024, 768, 0, 0};
  for (int x = 60; x <= 160; x += 4) {
    spot.Center = TPoint{x, 60 + (x - 60) / 5};
    const TRect r = PaintSpot(spot, work.Layer, work.Base, gloss).Changed;
    changed = TRect{std::min(changed.Left, r.Left), std::min(changed.Top, r.Top),
                    std::max(changed.Right, r.Right), std::max(changed.Bottom, r.Bottom)};
  }
  // Full pixels outside the changed square widened by one working pixel each way; under the
  // stroke, a square in its middle where every spot laid its colour.
  const double scale = 4000.0 / 1024.0;
  const TRect near{int((changed.Left - 1) * scale), int((changed.Top - 1) * scale),
                   int((changed.Right + 1) * scale) + 1, int((changed.Bottom + 1) * scale) + 1};
  const TRect under{int(100 * scale), int(62 * scale), int(120 * scale), int(78 * scale)};
  const TRect underWorking{100, 62, 120, 78};
  for (uint8_t opacity : {255, 128}) {
    SCOPED_TRACE("opacity " + std::to_string(opacity));
    work.Layer.MasterAlpha = opacity;
    TSaveRequest request{work.Base, work.Layer, image.WidthOrig, image.HeightOrig, image.Metadata};
    ASSERT_EQ(TSaveResult::Saved, SaveAtFullDetail(box.File("saved.png"), request, &photo));
    const TBitmap32 saved = Reloaded(box.File("saved.png"));
    ASSERT_EQ(4000, saved.Width());
    ASSERT_EQ(3000, saved.Height());
    int differing = 0;
    for (int y = 0; y < 3000; ++y)
      for (int x = 0; x < 4000; ++x) {
        const bool isNear = x >= near.Left && x < near.Right && y >= near.Top && y < near.Bottom;
        if (saved.Pixel(x, y) != photo.Pixel(x, y)) {
          ASSERT_TRUE(isNear) << "changed far from the stroke at " << x << "," << y;
          ++differing;
        }
      }
    EXPECT_GT(differing, 0);
    EXPECT_GT(HighPassCorrelation(saved, photo, under), 0.8);
    // The product's colour: the mean under the stroke is what the working picture shows there.
    const TBitmap32 shown = ComposeForSaving(work.Base, work.Layer);
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_NEAR(Mean(shown, underWorking, ch), Mean(saved, under, ch), 1.5) << "channel " << ch;
      const double toward = (Channel(lipstick, ch) - Mean(photo, under, ch)) * opacity / 255.0;
      const double shift = Mean(saved, under, ch) - Mean(photo, under, ch);
      EXPECT_GT(shift / toward, 0.6) << "channel " << ch;
    }
  }
}

// A picture that was not reduced saves byte for byte as without the photograph; so does one
// whose photograph has another size than the opened one.
TEST(FullDetailSaving, WithoutReductionOrWithAPhotographOfAnotherSizeTheWorkingPictureIsSaved) {
  TSandbox box;
  const TBitmap32 picture = Noise(64, 48, 21);
  TWorking work(picture);
  work.Layer.FillRectS(5, 5, 20, 12, Color32(200, 40, 90));
  work.Layer.MasterAlpha = 200;
  const TBitmap32 other = Noise(128, 96, 22);
  const struct {
    uint32_t W, H;
    const TBitmap32* Photo;
  } cases[] = {{64, 48, &picture}, {128, 96, &picture}, {64, 48, &other}};
  for (const char* name : {"a.jpg", "a.png", "a.pgm"})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(c.W));
      ASSERT_EQ(TSaveResult::Saved,
                SaveAtFullDetail(box.File(name), TSaveRequest{work.Base, work.Layer, c.W, c.H, kNoMetadata},
                                 c.Photo));
      const std::string withPhoto = FileBytes(box.File(name));
      ASSERT_EQ(TSaveResult::Saved,
                SaveImageFile(box.File(name), TSaveRequest{work.Base, work.Layer, c.W, c.H, kNoMetadata}));
      EXPECT_TRUE(withPhoto == FileBytes(box.File(name)));
    }
}

// Every format is written at full size from the photograph: the lossless ones hold the PNG's
// pixels, the portable grey and bilevel maps FreeImage's conversions of them, and the JPEG the
// bytes FreeImage writes for them (at 4:4:4: nothing tells another sampling).
TEST(FullDetailSaving, EveryFormatIsWrittenFromThePhotograph) {
  TSandbox box;
  TWorking work(Noise(10, 8, 31));
  work.Layer.FillRectS(0, 0, 2, 2, Color32(200, 40, 90));
  const TBitmap32 photo = Noise(40, 32, 32);
  const auto save = [&](const std::string& name) {
    EXPECT_EQ(
        TSaveResult::Saved,
        SaveAtFullDetail(box.File(name), TSaveRequest{work.Base, work.Layer, 40, 32, kNoMetadata}, &photo))
        << name;
    return box.File(name);
  };
  const TBitmap32 png = Reloaded(save("a.png"));
  ASSERT_EQ(40, png.Width());
  ASSERT_EQ(32, png.Height());
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 40; ++x)
      if (x >= 12 || y >= 12) {
        ASSERT_EQ(photo.Pixel(x, y), png.Pixel(x, y)) << x << "," << y;
      }
  EXPECT_NE(photo.Pixel(0, 0), png.Pixel(0, 0));
  for (const char* name : {"a.bmp", "a.tif", "a.tga", "a.ppm"}) {
    const TBitmap32 back = Reloaded(save(name));
    for (int i = 0; i < 40 * 32; ++i) ASSERT_EQ(png.Bits()[i], back.Bits()[i]) << name << " pixel " << i;
  }
  TFreeImageBitmap png32 = Bitmap32ToFreeImage(png);
  TFreeImageBitmap png24(FreeImage_ConvertTo24Bits(png32.get()));
  TFreeImageBitmap grey(FreeImage_ConvertToGreyscale(png24.get()));
  const std::string pgm = FileBytes(save("a.pgm"));
  ASSERT_EQ(std::string("P5\n40 32\n255\n"), pgm.substr(0, 13));
  const std::string pbm = FileBytes(save("a.pbm"));
  ASSERT_EQ(std::string("P4\n40 32\n"), pbm.substr(0, 9));
  for (int y = 0; y < 32; ++y) {
    const BYTE* line = FreeImage_GetScanLine(grey.get(), 31 - y);
    for (int x = 0; x < 40; ++x) {
      ASSERT_EQ(line[x], uint8_t(pgm[13 + 40 * y + x])) << x << "," << y;
      const bool black = (uint8_t(pbm[9 + 5 * y + x / 8]) >> (7 - x % 8)) & 1;
      ASSERT_EQ(line[x] < 128, black) << x << "," << y;
    }
  }
  ASSERT_TRUE(FreeImage_Save(FIF_JPEG, png24.get(), box.File("plain.jpg").c_str(),
                             JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444));
  EXPECT_TRUE(FileBytes(save("a.jpg")) == FileBytes(box.File("plain.jpg")));
}
