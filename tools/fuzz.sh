#!/usr/bin/env bash
# Runs the libFuzzer programs, each for a given time, and prints one table row per program:
# target, seconds run, executions, crashes found (files left in the artifact folder).
#
#   tools/fuzz.sh [seconds] [reader ...]     e.g. tools/fuzz.sh 600 ini image
#
# Without readers every <reader>_fuzz program is run. The checked build (clang-14, AddressSanitizer,
# UndefinedBehaviorSanitizer, libFuzzer) is configured into build-checked/ when it is missing.
# New inputs collect in build-checked/fuzz/work/<reader>/ (the kept seed corpus in
# tests/fuzz/corpus/<reader>/ is only read); crashing inputs land in
# build-checked/fuzz/artifacts/<reader>/ and the program's output in build-checked/fuzz/<reader>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=build-checked
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOSMARA_FUZZ=ON \
    -DKOSMARA_BENCH=OFF >/dev/null
fi
readers=("$@")
if [ ${#readers[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do
    n=$(basename "$f" .cpp)
    readers+=("${n%_fuzz}")
  done
fi
targets=()
for r in "${readers[@]}"; do targets+=("${r}_fuzz"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null

export QT_QPA_PLATFORM=offscreen
# A refused allocation returns null, as outside the sanitizer: readers that decline a file asking
# for gigabytes are no finding.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1
printf '%-10s %8s %12s %8s\n' target seconds executions crashes
for r in "${readers[@]}"; do
  work=$build/fuzz/work/$r
  artifacts=$build/fuzz/artifacts/$r
  log=$build/fuzz/$r.log
  mkdir -p "$work" "$artifacts"
  start=$(date +%s)
  # -fork keeps going after a crash so one run finds more than the first fault.
  "$build/bin/${r}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -artifact_prefix="$artifacts/" \
    "$work" "tests/fuzz/corpus/$r" >"$log" 2>&1 || true
  end=$(date +%s)
  # Fork mode prints "#<n>: cov: ... exec/s ..." status lines whose first number is the count.
  execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  crashes=$(find "$artifacts" -type f | wc -l)
  printf '%-10s %8s %12s %8s\n' "$r" "$((end - start))" "${execs:-0}" "$crashes"
done
