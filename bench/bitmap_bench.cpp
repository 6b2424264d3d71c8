#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/core/Bitmap32.h"
#include "platform/core/Files.h"

namespace {

// A 1024 x 768 picture whose alpha runs through all values (about 1/256 of the pixels at 0 and
// at 255 each, as on a painted layer with soft edges) and a fully opaque destination.
TBitmap32 Source() {
  TBitmap32 b;
  b.SetSize(1024, 768);
  uint32_t seed = 12345;
  for (int i = 0; i < 1024 * 768; ++i) {
    seed = seed * 1664525u + 1013904223u;
    b.Bits()[i] = seed;
  }
  return b;
}

TBitmap32 Destination() {
  TBitmap32 b;
  b.SetSize(1024, 768);
  b.Clear(Color32(90, 140, 200));
  return b;
}

void Draw(benchmark::State& state, TDrawMode mode, uint8_t master) {
  TBitmap32 src = Source();
  src.DrawMode = mode;
  src.CombineMode = TCombineMode::cmMerge;
  src.MasterAlpha = master;
  TBitmap32 dst = Destination();
  for (auto _ : state) {
    src.DrawTo(dst, 0, 0);
    benchmark::DoNotOptimize(dst.Bits());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}

void BM_DrawToBlend(benchmark::State& state) { Draw(state, TDrawMode::dmBlend, 255); }
void BM_DrawToBlendMaster128(benchmark::State& state) { Draw(state, TDrawMode::dmBlend, 128); }
void BM_DrawToOpaque(benchmark::State& state) { Draw(state, TDrawMode::dmOpaque, 255); }

}  // namespace

BENCHMARK(BM_DrawToBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawToBlendMaster128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawToOpaque)->Unit(benchmark::kMicrosecond);

namespace {

// One history file of 1024 x 768 (3145782 bytes) written and read back in the private temporary
// folder, where the history keeps them.
void BM_SaveHistoryFile(benchmark::State& state) {
  const TBitmap32 b = Source();
  const std::string file = GetTempDirectory() + "kosmara_bench_history.bmp";
  for (auto _ : state) b.SaveToFile(file);
  DeleteFile(file);
}

void BM_LoadHistoryFile(benchmark::State& state) {
  const std::string file = GetTempDirectory() + "kosmara_bench_history.bmp";
  Source().SaveToFile(file);
  TBitmap32 b;
  for (auto _ : state) {
    b.LoadFromFile(file);
    benchmark::DoNotOptimize(b.Bits());
  }
  DeleteFile(file);
}

}  // namespace

BENCHMARK(BM_SaveHistoryFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHistoryFile)->Unit(benchmark::kMillisecond);
