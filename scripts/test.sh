#!/usr/bin/env bash
# Builds everything and runs the tests: once in a normal build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every
# fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --no-tests=error --output-on-failure -j "$jobs"
# A short run of every benchmark on a small packet, so that they keep building and running.
NETLOUPE_BENCH_MESSAGES=2000 build/bin/netloupe_bench --benchmark_min_time=0.001

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNETLOUPE_SANITIZE=ON -DNETLOUPE_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --no-tests=error --output-on-failure -j "$jobs"

# A short run of every fuzz target from its seeds (fuzz/run.sh runs them longer).
bash fuzz/run.sh --time 2 --jobs 4 --fresh

# A short run of the crash-consistency trials (bench/crash.sh runs 100 of each).
bash bench/crash.sh --trials 5 --size 4
