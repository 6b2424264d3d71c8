// The edit history on a 1024 x 768 picture (the largest working size): the end of a stroke
// (write the state before, copy the layer), an undo from the newest state (write it, read the one
// before) and a redo (read). Each reports its median per step as "median_ms". "--memory" instead
// runs a session of 300 strokes with undos and redos between them and prints the process's
// resident memory after the first stroke and at the end.
#include <benchmark/benchmark.h>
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

#include "document/History.h"
#include "platform/core/Files.h"
#include "support/BenchSupport.h"

namespace {

// A history folder for the run, removed at exit.
class TFolder {
 public:
  TFolder() {
    char name[] = "/tmp/kosmara-history-bench-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("cannot create a temporary folder");
    FPath = std::string(name) + "/";
  }
  ~TFolder() {
    THistory(FPath).Clear();
    RemoveDir(FPath);
  }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// The two pictures a history step changes, with a picture of 1024 x 768 opened.
struct TSession {
  TBitmap32 Work, Layer;
  int Strokes = 0;

  TSession() {
    Work.SetSize(1024, 768);
    for (int i = 0; i < 1024 * 768; ++i) Work.Bits()[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    Layer.Assign(Work);
  }
  // What a stroke leaves in the layer: a patch of a new colour.
  void Paint() {
    ++Strokes;
    Layer.FillRectS((Strokes * 37) % 900, (Strokes * 53) % 650, (Strokes * 37) % 900 + 120,
                    (Strokes * 53) % 650 + 120, 0xFF000000u | uint32_t(Strokes) * 0x010305u);
  }
};

using TClock = std::chrono::steady_clock;

// Runs step once per iteration, timed alone; prepare runs untimed before it. Reports the median.
template <class TPrepare, class TStep>
void TimeSteps(benchmark::State& state, TPrepare prepare, TStep step) {
  std::vector<double> ms;
  for (auto _ : state) {
    prepare();
    const auto t0 = TClock::now();
    step();
    const auto t1 = TClock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000.0);
  }
  std::nth_element(ms.begin(), ms.begin() + long(ms.size() / 2), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
}

void BM_StrokeEnd(benchmark::State& state) {
  TFolder folder;
  THistory history(folder.Path());
  TSession s;
  TimeSteps(
      state,
      [&] {
        // A fresh history every 32 strokes, so the run does not fill the disk.
        if (history.EditCount() == 32) {
          history.Clear();
          history.Start();
        }
        s.Paint();
      },
      [&] { history.EndStroke(s.Work, s.Layer); });
}
BENCHMARK(BM_StrokeEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_UndoFromNewest(benchmark::State& state) {
  TFolder folder;
  THistory history(folder.Path());
  TSession s;
  s.Paint();
  history.EndStroke(s.Work, s.Layer);
  TimeSteps(
      state,
      [&] {
        if (history.EditCount() < history.EditMaxCount()) history.Redo(s.Work, s.Layer);
      },
      [&] { history.Undo(s.Work, s.Layer); });
}
BENCHMARK(BM_UndoFromNewest)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Redo(benchmark::State& state) {
  TFolder folder;
  THistory history(folder.Path());
  TSession s;
  s.Paint();
  history.EndStroke(s.Work, s.Layer);
  history.Undo(s.Work, s.Layer);
  TimeSteps(
      state,
      [&] {
        if (history.EditCount() == history.EditMaxCount()) history.Undo(s.Work, s.Layer);
      },
      [&] { history.Redo(s.Work, s.Layer); });
}
BENCHMARK(BM_Redo)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 300 strokes; after every fifth stroke two undos and one redo, after every seventh one undo.
void MemorySession() {
  TFolder folder;
  THistory history(folder.Path());
  TSession s;
  s.Paint();
  history.EndStroke(s.Work, s.Layer);
  const long first = StatusKB("VmRSS:");
  for (int stroke = 2; stroke <= 300; ++stroke) {
    s.Paint();
    history.EndStroke(s.Work, s.Layer);
    if (stroke % 5 == 0) {
      history.Undo(s.Work, s.Layer);
      history.Undo(s.Work, s.Layer);
      history.Redo(s.Work, s.Layer);
    }
    if (stroke % 7 == 0) history.Undo(s.Work, s.Layer);
  }
  const long last = StatusKB("VmRSS:");
  std::printf(
      "resident memory on a 1024 x 768 picture: %.1f MB after the first stroke, %.1f MB after 300 strokes "
      "with undos and redos (%+.1f MB; %d steps, %zu history files written)\n",
      first / 1024.0, last / 1024.0, (last - first) / 1024.0, int(history.EditCount()),
      history.FileList().size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) {
    MemorySession();
    return 0;
  }
  return RunBenchmarks(argc, argv);
}
