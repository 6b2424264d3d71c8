#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

// What the benchmarks share: the camera-size sample photograph, timing two paths in turn, and the
// process's memory figures.

// The sample portrait enlarged to 6000 x 4000 (bicubic) and saved as a quality-90 JPEG in a
// temporary file: made on first use, removed at exit. Throws std::runtime_error when it cannot be
// made.
const std::string& CameraJpeg();

// Mean times of two paths run in turn, in milliseconds per iteration.
struct TInTurn {
  double FirstMs = 0, SecondMs = 0;
  double Ratio() const { return FirstMs > 0 ? SecondMs / FirstMs : 0; }
};

// Runs first and then second on every iteration of state, so that a change in the load of a
// shared machine falls on both alike, and sets the counters <firstName>_ms, <secondName>_ms and
// ratio (second / first).
TInTurn TimeInTurn(benchmark::State& state, const char* firstName, const std::function<void()>& first,
                   const char* secondName, const std::function<void()>& second);

// A field of /proc/self/status in KB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
long StatusKB(const char* field);

// Resets the process's peak resident memory to its current resident memory (clear_refs 5).
void ResetPeakMemory();

// Google Benchmark's own main: runs the benchmarks the arguments select; 1 for an argument it does
// not know.
int RunBenchmarks(int argc, char** argv);
