/*
 * Times three reads of a product palette: checking its key, loading what the category buttons
 * need, and fetching one product's settings. Each benchmark takes its product count, 100 or 10000,
 * from range(0) and gets the matching file from Palette before its timed loop starts. Benchmarks
 * with the same count share one file within a run.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "palette/PaletteFile.h"
#include "palette/PaletteKey.h"

namespace {

// A palette of the given number of products in six categories, written once into the temporary
// folder.
const std::string& Palette(int products) {
  static std::map<int, std::string> paths;
  // A new count gets an empty string here, so empty means not yet written. Map nodes do not move,
  // so returned references stay valid when other counts are added.
  std::string& p = paths[products];
  if (!p.empty()) return p;
  p = (std::filesystem::temp_directory_path() /
       ("kosmara_palette_bench_" + std::to_string(products) + ".ini"))
          .string();
  std::ofstream out(p, std::ios::trunc);
  out << "[Global]\nKey=00000000\n";
  for (int k = 0; k < products; ++k) {
    char color[16];
    // The unsigned product wraps modulo 2^32 and the mask keeps its low 24 bits: k = 1 gives
    // $003779B1.
    std::snprintf(color, sizeof color, "$00%06X", (k * 2654435761u) & 0xFFFFFF);
    out << "\n[Product " << k << "]\nCategory=" << k % 6 + 1 << "\nColor=" << color << "\nCaption=P" << k
        << "\nName=Make-up product number " << k << "\nAlpha=150\nWeight=3\nGloss=" << (k % 5 == 0 ? 40 : 0)
        << "\nFilePath=products/\nFileName=product_" << k << ".bmp\nLink=https://example.com/kosmara/p" << k
        << "\n";
  }
  return p;
}

void BM_VerifyPaletteKey(benchmark::State& state) {
  const std::string& palette = Palette(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(VerifyPaletteKey(palette, 1577058305));
}
BENCHMARK(BM_VerifyPaletteKey)->ArgName("products")->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// What filling the category buttons reads: the count, every product and the per-category spots.
void BM_LoadPalette(benchmark::State& state) {
  const std::string& palette = Palette(int(state.range(0)));
  std::vector<int> spot, intensity;
  for (auto _ : state) {
    const int n = GetCategoryCount(palette);
    benchmark::DoNotOptimize(ReadPaletteItems(palette));
    ReadSpotSettings(palette, n, spot, intensity);
  }
}
BENCHMARK(BM_LoadPalette)->ArgName("products")->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadProductSettings(benchmark::State& state) {
  const std::string& palette = Palette(int(state.range(0)));
  // Sections count from 0, so with 100 products this is Product 99, at the end of the file.
  const std::string last = "Product " + std::to_string(state.range(0) - 1);
  for (auto _ : state) benchmark::DoNotOptimize(ReadProductSettings(palette, last));
}
BENCHMARK(BM_ReadProductSettings)->ArgName("products")->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
