#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "palette/PaletteFile.h"
#include "palette/PaletteKey.h"

namespace {

// A palette of 100 products in six categories, written once into the temporary folder.
const std::string& HundredProductPalette() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "kosmara_palette_bench.ini").string();
    std::ofstream out(p, std::ios::trunc);
    out << "[Global]\nKey=00000000\n";
    for (int k = 0; k < 100; ++k) {
      char color[16];
      std::snprintf(color, sizeof color, "$00%06X", (k * 2654435761u) & 0xFFFFFF);
      out << "\n[Product " << k << "]\nCategory=" << k % 6 + 1 << "\nColor=" << color << "\nCaption=P" << k
          << "\nName=Make-up product number " << k << "\nAlpha=150\nWeight=3\nGloss=" << (k % 5 == 0 ? 40 : 0)
          << "\nFilePath=products/\nFileName=product_" << k << ".bmp\nLink=https://example.com/kosmara/p" << k
          << "\n";
    }
    return p;
  }();
  return path;
}

void BM_VerifyPaletteKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(VerifyPaletteKey(HundredProductPalette(), 1577058305));
}
BENCHMARK(BM_VerifyPaletteKey)->Unit(benchmark::kMicrosecond);

// What filling the category buttons reads: the count, every product and the per-category spots.
void BM_LoadPalette(benchmark::State& state) {
  std::vector<int> spot, intensity;
  for (auto _ : state) {
    const int n = GetCategoryCount(HundredProductPalette());
    benchmark::DoNotOptimize(ReadPaletteItems(HundredProductPalette()));
    ReadSpotSettings(HundredProductPalette(), n, spot, intensity);
  }
}
BENCHMARK(BM_LoadPalette)->Unit(benchmark::kMicrosecond);

void BM_ReadProductSettings(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadProductSettings(HundredProductPalette(), "Product 99"));
}
BENCHMARK(BM_ReadProductSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
