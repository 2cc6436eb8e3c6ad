#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan + UBSan, libFuzzer) in build-fuzz/ and
# runs each for a time or a number of executions, several at once.
#
#   bash fuzz/run.sh [--time SECONDS | --runs N] [--jobs J] [--fresh] [TARGET...]
#
# Defaults: --time 10, --jobs 4, every target. The corpus each target grows is
# kept in build-fuzz/fuzz/corpus/TARGET (--fresh: start from the seeds alone,
# in a corpus of this run), the logs in build-fuzz/fuzz/runs/;
# a finding is written to build-fuzz/fuzz/findings/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time=10)
jobs=4
fresh=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --fresh) fresh=1; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

bash scripts/install-deps.sh
build=build-fuzz
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DNETLOUPE_FUZZ=ON -DNETLOUPE_TESTS=OFF -DNETLOUPE_BENCH=OFF >/dev/null
# The build's own words only when it fails, so that a target that no longer
# compiles is named in the stage's log.
if ! cmake --build "$build" -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" >"$build/build.log" 2>&1; then
  grep -E 'error|FAILED' "$build/build.log" | head -40
  echo "the fuzz targets did not build (the whole output: $build/build.log)"
  exit 1
fi

out="$PWD/$build/fuzz"
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(grep -v '^$' "$out/targets.txt")
# Each run has its own seeds and logs, so that a short run can go beside a long one.
run_dir="$out/runs/$(date +%Y%m%d-%H%M%S)-$$"
mkdir -p "$run_dir/logs" "$out/findings"
corpus="$out/corpus"
[ $fresh -eq 0 ] || corpus="$run_dir/corpus"
"$out/make_fuzz_seeds" "$run_dir/seeds"

# The largest input per target: packets get room for many records; texts,
# keys and configuration files need far less, and shorter inputs run faster.
max_len() {
  case "$1" in
    packet_*) echo 65536 ;;
    viewer) echo 8192 ;;   # a few messages; each key redraws the whole screen
    zip_*) echo 16384 ;;
    screen_writer) echo 1024 ;;   # fields of at most a few hundred bytes reach it
    key_decoder) echo 1024 ;;     # a terminal read is at most 256 bytes
    *) echo 4096 ;;
  esac
}

run_one() {
  local target="$1"; shift
  mkdir -p "$corpus/$target" "$run_dir/seeds/$target"
  # -rss_limit_mb: the readers must not need more than a bounded amount
  # whatever the input claims; -timeout: no input may take seconds.
  "$out/$target" "$@" -timeout=5 -rss_limit_mb=2048 -max_len="$(max_len "$target")" -print_final_stats=1 \
    -artifact_prefix="$out/findings/$target-" "$corpus/$target" "$run_dir/seeds/$target" \
    >"$run_dir/logs/$target.log" 2>&1
}

pids=(); names=()
failed=0
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$target" "${limit[@]}" &
  pids+=($!); names+=("$target")
done

printf '%-16s %14s %s\n' target executions result
for i in "${!pids[@]}"; do
  target="${names[$i]}"
  if wait "${pids[$i]}"; then result=ok; else result="FINDING (see $run_dir/logs/$target.log)"; failed=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$run_dir/logs/$target.log" | grep -o '[0-9]*$' || echo '?')
  printf '%-16s %14s %s\n' "$target" "$runs" "$result"
done
exit $failed
