#include <benchmark/benchmark.h>

#include "paint/Gloss.h"
#include "paint/Spot.h"
#include "support/PictureFiles.h"
#include "support/SpotReference.h"

namespace {

const TBitmap32& Portrait() {
  static const TBitmap32 b = SampleWorkingPortrait();
  return b;
}

// A lipstick-like product: weight 3, alpha 170, the slider's default intensity 50.
TSpotParams Product(int radius, double intensity, int gloss) {
  TSpotParams p;
  p.Radius = radius;
  p.Color = Color32(196, 30, 58);
  p.SpotAlpha = 170;
  p.Weight = 3;
  p.Intensity = intensity;
  p.Gloss = gloss;
  return p;
}

using TPaint = TSpotResult (*)(const TSpotParams&, TBitmap32&, const TBitmap32&, TGlossMatrix&);

// Spots along a stroke of 20 pointer positions 6 pixels apart over the face; after every 20 spots
// the layer and the gloss marks start afresh (outside the timing), as after a button release.
void Stroke(benchmark::State& state, TPaint paint, TSpotParams p) {
  TBitmap32 layer;
  layer.Assign(Portrait());
  TGlossMatrix gloss(layer.Width(), layer.Height());
  int i = 0;
  for (auto _ : state) {
    p.Center = {420 + 6 * i, 360 + (i % 5)};
    benchmark::DoNotOptimize(paint(p, layer, Portrait(), gloss));
    benchmark::ClobberMemory();
    if (++i == 20) {
      state.PauseTiming();
      i = 0;
      layer.Assign(Portrait());
      gloss.Clear();
      state.ResumeTiming();
    }
  }
}

void BM_PaintSpot150(benchmark::State& state) { Stroke(state, PaintSpot, Product(150, 0.5, 0)); }
void BM_PaintSpot150Intensity30(benchmark::State& state) { Stroke(state, PaintSpot, Product(150, 0.3, 0)); }
// Intensity 1/100 takes the tie-checked second rounding.
void BM_PaintSpot150Intensity1(benchmark::State& state) { Stroke(state, PaintSpot, Product(150, 0.01, 0)); }
// The first spot after a change of radius or weight computes its falloff rows: radii 150 and 151
// alternate.
void BM_PaintSpot150NewRadius(benchmark::State& state) {
  TBitmap32 layer;
  layer.Assign(Portrait());
  TGlossMatrix gloss(layer.Width(), layer.Height());
  TSpotParams p = Product(150, 0.5, 0);
  p.Center = {512, 384};
  for (auto _ : state) {
    p.Radius = p.Radius == 150 ? 151 : 150;
    benchmark::DoNotOptimize(PaintSpot(p, layer, Portrait(), gloss));
    benchmark::ClobberMemory();
  }
}
void BM_RestoreSpot150(benchmark::State& state) {
  TSpotParams p = Product(150, 0.5, 0);
  p.Paint = false;
  Stroke(state, PaintSpot, p);
}
void BM_ReferenceSpot150(benchmark::State& state) { Stroke(state, ReferencePaintSpot, Product(150, 0.5, 0)); }
void BM_GlossSpot150(benchmark::State& state) { Stroke(state, PaintSpot, Product(150, 0.5, 40)); }
void BM_ReferenceGlossSpot150(benchmark::State& state) {
  Stroke(state, ReferencePaintSpot, Product(150, 0.5, 40));
}

}  // namespace

BENCHMARK(BM_PaintSpot150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintSpot150Intensity30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintSpot150Intensity1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintSpot150NewRadius)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestoreSpot150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceSpot150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlossSpot150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceGlossSpot150)->Unit(benchmark::kMicrosecond);
