// Opening a 6000 x 4000 camera-size JPEG until its pixels are ready to paint: the plain FreeImage
// path against LoadImageFile (as the program opens, and keeping the full-size picture as Photo), which must
// take at most 0.5 of the plain time (BM_FastToPlainRatio measures both in turn and reports the ratio);
// LoadImageFile in this process against the decoder process started ahead, which may cost at most
// 10 % more (BM_HelperToInProcessRatio, both in turn); what the JPEG checks before decoding cost;
// and how fast a file declaring a huge picture is refused. "--peak-memory" instead opens the JPEG
// once by each path and prints this process's peak resident memory for each.
//
// The decoder process gets glibc.malloc.hugetlb=1 unless GLIBC_TUNABLES names that tunable: to
// compare both paths with the same allocator, run with GLIBC_TUNABLES=glibc.malloc.hugetlb=1 (both
// with transparent huge pages) or =0 (neither).
#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoder/DecoderJob.h"
#include "decoder/DecoderPool.h"
#include "image/FreeImageBitmap.h"
#include "image/ImageLoader.h"
#include "image/ReaderGuards.h"
#include "platform/core/Files.h"
#include "support/BenchSupport.h"
#include "support/ImageLoadReference.h"

namespace {

void BM_PlainFreeImagePath(benchmark::State& state) {
  const std::string& path = CameraJpeg();
  for (auto _ : state) benchmark::DoNotOptimize(LoadImageFileReference(path));
}
BENCHMARK(BM_PlainFreeImagePath)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_LoadImageFile(benchmark::State& state) {
  const std::string& path = CameraJpeg();
  for (auto _ : state) benchmark::DoNotOptimize(LoadImageFile(path));
}
BENCHMARK(BM_LoadImageFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Both paths in turn; reports each path's mean time and the ratio LoadImageFile / plain.
void BM_FastToPlainRatio(benchmark::State& state) {
  SetKeepFullSizePhoto(state.range(0) != 0);
  const std::string& path = CameraJpeg();
  TimeInTurn(
      state, "plain", [&] { benchmark::DoNotOptimize(LoadImageFileReference(path)); }, "fast",
      [&] { benchmark::DoNotOptimize(LoadImageFile(path)); });
  state.counters["photo_kept"] = LoadImageFile(path).Photo ? 1 : 0;
  SetKeepFullSizePhoto(false);
}
// keep_photo 0: as the program opens (saving reads the file again); 1: the full-size picture kept.
BENCHMARK(BM_FastToPlainRatio)
    ->ArgName("keep_photo")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(6.0);

// The decoder programs beside this one, for the whole run.
TDecoderPool& Helpers() {
  static TDecoderPool pool(DecoderProgramBeside());
  return pool;
}

// Through the decoder process waiting for its job; taking it starts the next one. The full-size
// picture is kept as in this process.
TLoadedImage ThroughHelper(const std::string& path) {
  TDecoderJob process(Helpers(), path, {.KeepPhoto = KeepFullSizePhoto()});
  return process.Wait();
}

void BM_ThroughHelper(benchmark::State& state) {
  const std::string& path = CameraJpeg();
  Helpers().StartAhead();
  for (auto _ : state) benchmark::DoNotOptimize(ThroughHelper(path));
}
BENCHMARK(BM_ThroughHelper)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Processor time of this process and its reaped children, in milliseconds.
double CpuMs() {
  double ms = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    ms += (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  }
  return ms;
}

// LoadImageFile in this process and the decoder process in turn on every iteration, which goes
// first alternating; reports each one's mean wall-clock time and processor time (the helper's
// included) and their ratios helper / in process, and the median of the iterations' wall-clock
// ratios, which a burst of load on a shared machine moves least.
// one_cpu 1 keeps this process and its helpers on the processor it started on: the processors of
// a shared virtual machine can differ in speed for minutes, and a helper woken on the slower one
// would be timed against the program on the faster one.
void BM_HelperToInProcessRatio(benchmark::State& state) {
  using TClock = std::chrono::steady_clock;
  const std::string& path = CameraJpeg();
  SetKeepFullSizePhoto(state.range(0) != 0);
  cpu_set_t before;
  sched_getaffinity(0, sizeof before, &before);
  if (state.range(1) != 0) {
    // The helper waiting now was started with every processor allowed; the next ones inherit this.
    Helpers().StopAhead();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  Helpers().StartAhead();
  TClock::duration inProcess{}, helper{};
  double inProcessCpu = 0, helperCpu = 0;
  std::vector<double> ratios;
  bool helperFirst = false;
  for (auto _ : state) {
    TClock::duration inProcessTime{}, helperTime{};
    const auto inProcessPath = [&] {
      const double c = CpuMs();
      const auto t = TClock::now();
      benchmark::DoNotOptimize(LoadImageFile(path));
      inProcessTime = TClock::now() - t;
      inProcessCpu += CpuMs() - c;
    };
    // The next helper starts when a photograph's job is over; both paths are timed on a machine
    // where it has readied itself, as when the user opens the next photograph. Meanwhile the
    // helper that has ended is reaped and its processor time counted (the pause adds none).
    const auto helperPath = [&] {
      const double c = CpuMs();
      const auto t = TClock::now();
      benchmark::DoNotOptimize(ThroughHelper(path));
      helperTime = TClock::now() - t;
      state.PauseTiming();
      ::usleep(150000);
      helperCpu += CpuMs() - c;
      state.ResumeTiming();
    };
    if (helperFirst) {
      helperPath();
      inProcessPath();
    } else {
      inProcessPath();
      helperPath();
    }
    helperFirst = !helperFirst;
    inProcess += inProcessTime;
    helper += helperTime;
    ratios.push_back(std::chrono::duration<double>(helperTime).count() /
                     std::chrono::duration<double>(inProcessTime).count());
  }
  const double n = double(state.iterations());
  state.counters["in_process_ms"] = std::chrono::duration<double, std::milli>(inProcess).count() / n;
  state.counters["helper_ms"] = std::chrono::duration<double, std::milli>(helper).count() / n;
  state.counters["ratio"] = double(helper.count()) / double(inProcess.count());
  state.counters["in_process_cpu_ms"] = inProcessCpu / n;
  state.counters["helper_cpu_ms"] = helperCpu / n;
  state.counters["cpu_ratio"] = helperCpu / inProcessCpu;
  std::nth_element(ratios.begin(), ratios.begin() + ptrdiff_t(ratios.size() / 2), ratios.end());
  state.counters["median_ratio"] = ratios[ratios.size() / 2];
  SetKeepFullSizePhoto(false);
  if (state.range(1) != 0) {
    Helpers().StopAhead();
    sched_setaffinity(0, sizeof before, &before);
  }
}
BENCHMARK(BM_HelperToInProcessRatio)
    ->ArgNames({"keep_photo", "one_cpu"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(6.0);

// What the JPEG checks before decoding add to an opening: reading the whole file and walking its
// markers (scan count, EXIF blocks).
void BM_JpegGuards(benchmark::State& state) {
  const std::string& path = CameraJpeg();
  for (auto _ : state) {
    const std::string bytes = ReadWholeFile(path);
    benchmark::DoNotOptimize(ReadJpegFacts(bytes));
  }
}
BENCHMARK(BM_JpegGuards)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A 54-byte BMP header declaring 60000 x 60000 pixels and no pixel data: refused from its header.
// Decoding it took 52 s and gigabytes before the size limit.
void BM_RefuseHugeDeclaredPicture(benchmark::State& state) {
  char name[] = "/tmp/kosmara-bench-XXXXXX.bmp";
  const int fd = mkstemps(name, 4);
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  close(fd);
  const auto le = [](uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i));
    return s;
  };
  std::ofstream(name, std::ios::binary) << "BM" + le(54, 4) + le(0, 4) + le(54, 4) + le(40, 4) +
                                               le(60000, 4) + le(60000, 4) + le(1, 2) + le(24, 2) +
                                               std::string(24, '\0');
  for (auto _ : state) {
    try {
      LoadImageFile(name);
      state.SkipWithError("the picture was not refused");
    } catch (const EImageLoad& e) {
      benchmark::DoNotOptimize(e.Kind());
    }
  }
  std::remove(name);
}
BENCHMARK(BM_RefuseHugeDeclaredPicture)->Unit(benchmark::kMicrosecond);

// Peak resident memory of the whole process while the file is opened once; the peak is reset
// first (clear_refs 5), so each figure covers one open.
template <class TLoad>
long PeakWhileOpening(const std::string& path, TLoad load) {
  ResetPeakMemory();
  benchmark::DoNotOptimize(load(path));
  return StatusKB("VmHWM:");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--peak-memory") == 0) {
    const std::string& path = CameraJpeg();
    Helpers().StartAhead();
    const long base = PeakWhileOpening(path, [](const std::string&) { return 0; });
    const long fast = PeakWhileOpening(path, LoadImageFile);
    const long helper = PeakWhileOpening(path, ThroughHelper);
    const long plain = PeakWhileOpening(path, LoadImageFileReference);
    const bool photo = bool(LoadImageFile(path).Photo);
    std::printf(
        "peak resident memory while opening a 6000 x 4000 JPEG (before: %.1f MB): LoadImageFile %.1f MB, "
        "decoder process %.1f MB (its shared memory not counted until touched: %s), plain path %.1f MB\n",
        base / 1024.0, fast / 1024.0, helper / 1024.0,
        photo ? "91.6 MB of full-size pixels plus the working ones" : "the working pixels", plain / 1024.0);
    return 0;
  }
  return RunBenchmarks(argc, argv);
}
