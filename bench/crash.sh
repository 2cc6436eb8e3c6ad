#!/usr/bin/env bash
# Crash-consistency trials: saves and archive updates killed with SIGKILL at
# random moments, then the packet and the archive checked to be exactly the
# old or the new content with no partial file left (bench/tools/crash_saves.cpp).
#
#   bash bench/crash.sh [--trials N] [--size MB] [--seed S] [save|delete|save-across|pkzip|network|delete-zipped|race...]
#
# Defaults: 100 trials of every case, with a packet of 32 MB. BUILD=dir for
# another build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
# The benchmarks are on: an install's build folder leaves them out.
cmake -S . -B "$build" -G Ninja -DNETLOUPE_BENCH=ON >/dev/null
cmake --build "$build" --target netloupe pkzip pkunzip make_demo_tree crash_saves >/dev/null
"$build/bin/crash_saves" "$@"
