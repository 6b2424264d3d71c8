// Saving the picture of the loading benchmark (the sample portrait enlarged to a 6000 x 4000
// JPEG, opened at its working size 1024 x 683) as a JPEG at the opened size: the plain FreeImage
// path (ComposeForSaving, 32 bits, FreeImage_ConvertTo24Bits, FreeImage_Rescale with the box
// filter, FreeImage_Save) against SaveImageFile, which must write the same bytes in at most 0.8
// of the plain time. BM_SaveFastToPlainRatio runs both in turn and reports the ratio.
#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "document/FreeImageBitmap.h"
#include "document/ImageLoader.h"
#include "document/ImageSaver.h"
#include "support/ImageSaveReference.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The opened picture with a retouched square, and two output files; all removed at exit.
class TSaveCase {
 public:
  TSaveCase() {
    char name[] = "/tmp/kosmara-save-bench-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("cannot create a temporary folder");
    FFolder = std::string(name) + "/";
    const std::string camera = FFolder + "camera.jpg";
    TFreeImageBitmap portrait(FreeImage_Load(FIF_PNG, KOSMARA_DATA_DIR "/portrait.png", 0));
    TFreeImageBitmap rgb(portrait ? FreeImage_ConvertTo24Bits(portrait.get()) : nullptr);
    TFreeImageBitmap large(rgb ? FreeImage_Rescale(rgb.get(), 6000, 4000, FILTER_BICUBIC) : nullptr);
    if (!large || !FreeImage_Save(FIF_JPEG, large.get(), camera.c_str(), 90))
      throw std::runtime_error("cannot make the 6000 x 4000 JPEG");
    FImage = LoadImageFile(camera);
    std::remove(camera.c_str());
    FBase.Assign(FImage.Bitmap);
    FBase.DrawMode = TDrawMode::dmBlend;
    FBase.CombineMode = TCombineMode::cmMerge;
    FLayer.Assign(FBase);
    FLayer.FillRectS(300, 200, 700, 500, Color32(180, 40, 70));
  }
  ~TSaveCase() {
    std::remove(Plain().c_str());
    std::remove(Fast().c_str());
    rmdir(FFolder.c_str());
  }
  TSaveRequest Request() const {
    return TSaveRequest{FBase, FLayer, FImage.WidthOrig, FImage.HeightOrig, FImage.Metadata};
  }
  std::string Plain() const { return FFolder + "plain.jpg"; }
  std::string Fast() const { return FFolder + "fast.jpg"; }

 private:
  std::string FFolder;
  TLoadedImage FImage;
  TBitmap32 FBase, FLayer;
};

const TSaveCase& Case() {
  static TSaveCase c;
  return c;
}

void BM_PlainFreeImageSave(benchmark::State& state) {
  const TSaveCase& c = Case();
  for (auto _ : state) SaveImageFileReference(c.Plain(), c.Request());
}
BENCHMARK(BM_PlainFreeImageSave)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_SaveImageFile(benchmark::State& state) {
  const TSaveCase& c = Case();
  for (auto _ : state) SaveImageFile(c.Fast(), c.Request());
}
BENCHMARK(BM_SaveImageFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Both paths in turn on every iteration, so that a change in the load of a shared machine falls
// on both alike; reports each path's mean time, the ratio and whether the files are identical.
void BM_SaveFastToPlainRatio(benchmark::State& state) {
  using TClock = std::chrono::steady_clock;
  const TSaveCase& c = Case();
  TClock::duration plain{}, fast{};
  for (auto _ : state) {
    const auto t0 = TClock::now();
    SaveImageFileReference(c.Plain(), c.Request());
    const auto t1 = TClock::now();
    SaveImageFile(c.Fast(), c.Request());
    const auto t2 = TClock::now();
    plain += t1 - t0;
    fast += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["fast_ms"] = std::chrono::duration<double, std::milli>(fast).count() / n;
  state.counters["ratio"] = double(fast.count()) / double(plain.count());
  const std::string a = Bytes(c.Plain()), b = Bytes(c.Fast());
  state.counters["identical"] = !a.empty() && a == b;
  state.counters["bytes"] = double(b.size());
}
BENCHMARK(BM_SaveFastToPlainRatio)->Unit(benchmark::kMillisecond)->MinTime(6.0);

}  // namespace

BENCHMARK_MAIN();
