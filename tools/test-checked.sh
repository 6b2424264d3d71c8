#!/usr/bin/env bash
# Builds Kosmara a second time into build-checked/ with clang-14, AddressSanitizer,
# UndefinedBehaviorSanitizer and the libFuzzer programs, and runs every test there: the whole
# suite, and each fuzz program briefly over its seed corpus. Any sanitizer finding, a leak in
# Kosmara's own code among them, fails the run. Leaks inside system libraries that Kosmara cannot
# free are listed in tests/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh clang-14 libclang-rt-14-dev
build=build-checked
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOSMARA_FUZZ=ON \
  -DKOSMARA_BENCH=OFF "$@"
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# A refused allocation returns null (as it does outside the sanitizer) instead of ending the run,
# so that a file asking for gigabytes the reader then declines does not hide a real finding.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
