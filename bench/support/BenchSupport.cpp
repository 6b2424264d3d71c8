/*
 * Gives the benchmarks one shared JPEG, a paired timer, memory readings from /proc and a common
 * entry point. The JPEG belongs to a function-local static, so the first caller pays for making it
 * and later callers get the same path. To measure a peak, reset it before the work and read the
 * status field afterwards.
 */
#include "support/BenchSupport.h"

#include <FreeImage.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "image/FreeImageBitmap.h"

namespace {

class TCameraJpeg {
 public:
  TCameraJpeg() {
    char name[] = "/tmp/kosmara-bench-XXXXXX.jpg";
    // The 4 is the length of ".jpg", which must follow the six X characters. mkstemps creates the
    // file, so the name stays reserved after the descriptor is closed.
    const int fd = mkstemps(name, 4);
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    close(fd);
    FPath = name;
    // A failed step leaves a null bitmap that the next one hands on, so the single check before
    // saving covers loading, conversion and scaling.
    TFreeImageBitmap portrait(FreeImage_Load(FIF_PNG, KOSMARA_DATA_DIR "/portrait.png", 0));
    TFreeImageBitmap rgb(portrait ? FreeImage_ConvertTo24Bits(portrait.get()) : nullptr);
    TFreeImageBitmap large(rgb ? FreeImage_Rescale(rgb.get(), 6000, 4000, FILTER_BICUBIC) : nullptr);
    if (!large || !FreeImage_Save(FIF_JPEG, large.get(), FPath.c_str(), 90))
      throw std::runtime_error("cannot make the 6000 x 4000 JPEG");
  }
  ~TCameraJpeg() { std::remove(FPath.c_str()); }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

}  // namespace

const std::string& CameraJpeg() {
  static TCameraJpeg jpeg;
  return jpeg.Path();
}

TInTurn TimeInTurn(benchmark::State& state, const char* firstName, const std::function<void()>& first,
                   const char* secondName, const std::function<void()>& second) {
  using TClock = std::chrono::steady_clock;
  TClock::duration a{}, b{};
  for (auto _ : state) {
    const auto t0 = TClock::now();
    // The middle clock reading ends the first path and starts the second, so no time falls between
    // them.
    first();
    const auto t1 = TClock::now();
    second();
    const auto t2 = TClock::now();
    a += t1 - t0;
    b += t2 - t1;
  }
  const double n = double(state.iterations());
  TInTurn result;
  result.FirstMs = std::chrono::duration<double, std::milli>(a).count() / n;
  result.SecondMs = std::chrono::duration<double, std::milli>(b).count() / n;
  state.counters[std::string(firstName) + "_ms"] = result.FirstMs;
  state.counters[std::string(secondName) + "_ms"] = result.SecondMs;
  state.counters["ratio"] = result.Ratio();
  return result;
}

long StatusKB(const char* field) {
  std::ifstream status("/proc/self/status");
  // The field is matched at the start of a line and needs its colon: for "VmHWM:   5120 kB",
  // strtol skips the blanks after it and stops at "kB", giving 5120.
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  return -1;
}

void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
