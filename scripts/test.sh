#!/usr/bin/env bash
# Builds everything and runs the tests: once in a normal build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, a short run of every
# benchmark, of every fuzz target and of the crash trials.
#
# Prints one line per stage with its counts and time, every failure in full,
# the path of the whole log, and last the sum of the tests of both builds:
# "N passed, N failed", where a build that ran no tests and any other stage
# that failed count as one failure each. Ends with status 1 when anything
# failed.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
logs=build/test-logs
mkdir -p "$logs"
whole_log="$logs/test.log"
: >"$whole_log"

passed=0        # tests of both builds
failed=0        # tests of both builds, and each stage that failed otherwise
status=0

# ---------------------------------------------------------------- the stages

# A build folder configured and built, then its tests.
build_and_test() {
  local dir=$1; shift
  echo "== configure $dir" && cmake -S . -B "$dir" -G Ninja "$@" &&
    echo "== build $dir" && cmake --build "$dir" -j "$jobs" &&
    echo "== ctest $dir" && ctest --test-dir "$dir" --no-tests=error --output-on-failure -j "$jobs"
}

# Every option is given, so that a build folder configured otherwise before
# (the install steps leave the tests and benchmarks out of `build`) builds
# and runs every stage all the same.
normal_build() {
  build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNETLOUPE_TESTS=ON -DNETLOUPE_BENCH=ON -DNETLOUPE_SANITIZE=OFF -DNETLOUPE_FUZZ=OFF
}

sanitizer_build() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    build_and_test build-asan -DCMAKE_BUILD_TYPE=Debug \
    -DNETLOUPE_TESTS=ON -DNETLOUPE_BENCH=OFF -DNETLOUPE_SANITIZE=ON -DNETLOUPE_FUZZ=OFF
}

# Every benchmark once on a small packet, so that they keep building and running.
benchmarks() {
  cmake --build build -j "$jobs" --target netloupe_bench &&
    NETLOUPE_BENCH_MESSAGES=2000 build/bin/netloupe_bench --benchmark_min_time=0.001
}

# Every fuzz target for two seconds from its seeds (fuzz/run.sh runs them longer).
fuzz_targets() { bash fuzz/run.sh --time 2 --jobs 4 --fresh; }

# Five killed trials of each case (bench/crash.sh runs 100 of each).
crash_trials() { bash bench/crash.sh --trials 5 --size 4; }

# ------------------------------------------------- what a stage's log tells

# Sets `summary` from a stage's log and exit status; adds the tests to the sums.
summarise_tests() {
  local log=$1 rc=$2 line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -n "$line" ]; then
    local bad total
    bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
    summary="$((total - bad)) passed, $bad failed"
  else
    failed=$((failed + 1))
    summary="no tests run: $(stage_step "$log") failed"
  fi
}

# The step of build_and_test that a log stopped in.
stage_step() { grep -E '^== ' "$1" | tail -1 | cut -d' ' -f2; }

summarise_benchmarks() {
  local log=$1 rc=$2 count
  count=$(grep -cE '^BM_' "$log")
  summary="$count run"
  [ "$rc" -eq 0 ] || summary+=", stopped"
  # Debian's libbenchmark is built without NDEBUG and says so at every run:
  # here that only means that these runs are a check, not figures.
  if grep -q 'Library was built as DEBUG' "$log"; then
    summary+=" (a check, not figures: Debian's library is a DEBUG build)"
  fi
}

summarise_fuzz() {
  local log=$1 rc=$2 ok findings
  ok=$(grep -cE '^[a-z_]+ +[0-9?]+ ok$' "$log")
  findings=$(grep -c 'FINDING' "$log")
  summary="$ok targets clean, $findings with findings"
}

summarise_crash() {
  local log=$1 rc=$2 cases bad
  cases=$(grep -cE '^[a-z-]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ ' "$log")
  bad=$(awk '$1 ~ /^[a-z-]+$/ && $2 $3 $4 $5 ~ /^[0-9]+$/ { sum += $5 } END { print sum + 0 }' "$log")
  summary="$cases cases, $bad failed trials"
}

# ------------------------------------------------------------ on a failure

# What a failed stage did wrong, in full: the tests that failed with their
# output, the compiler's errors, or else the stage's whole log.
show_failure() {
  local log=$1
  if grep -qE '^[0-9]+% tests passed' "$log"; then
    # ctest prints a test's output under its result line; a failed test's
    # block runs to the next result or start line.
    awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { shown = ($0 !~ / Passed /) }
         /^ *Start +[0-9]+: / { shown = 0 }
         /^[0-9]+% tests passed/ { shown = 1 }
         shown' "$log"
  elif grep -q '^FAILED: ' "$log"; then
    sed -n '/^FAILED: /,$p' "$log"
  elif grep -q ' FINDING (see ' "$log"; then
    # Each finding's report, from the fuzzer's log.
    grep ' FINDING (see ' "$log"
    grep -o 'FINDING (see [^)]*' "$log" | sed 's/^FINDING (see //' | while read -r finding_log; do
      echo "--- $finding_log"
      grep -v '^#[0-9]' "$finding_log" | tail -60
    done
  else
    cat "$log"
  fi | sed 's/^/    /'
}

# ----------------------------------------------------------------- running

duration() {
  local s=$1
  if [ "$s" -ge 60 ]; then printf '%dm %02ds' $((s / 60)) $((s % 60)); else printf '%ds' "$s"; fi
}

# stage NAME SUMMARISER FUNCTION: runs FUNCTION with its output in the log,
# then one line for it.
stage() {
  local name=$1 summariser=$2 run=$3
  local log="$logs/${run}.log" start=$SECONDS rc=0
  "$run" >"$log" 2>&1 || rc=$?
  { echo "######## $name (status $rc)"; cat "$log"; } >>"$whole_log"
  summary=""
  local failed_before=$failed
  "$summariser" "$log" "$rc"
  # A stage without tests of its own that failed is one failure in the sum.
  [ "$rc" -ne 0 ] && [ "$failed" -eq "$failed_before" ] && failed=$((failed + 1))
  printf '%-17s %s, %s\n' "$name:" "$summary" "$(duration $((SECONDS - start)))"
  if [ "$rc" -ne 0 ]; then
    status=1
    show_failure "$log"
  fi
}

if ! bash scripts/install-deps.sh >"$logs/install-deps.log" 2>&1; then
  echo "Installing the packages the build needs failed:"
  sed 's/^/    /' "$logs/install-deps.log"
  exit 1
fi

stage "normal build" summarise_tests normal_build
stage "sanitizer build" summarise_tests sanitizer_build
stage "benchmarks" summarise_benchmarks benchmarks
stage "fuzz targets" summarise_fuzz fuzz_targets
stage "crash trials" summarise_crash crash_trials

echo "Whole log: $whole_log"
echo "$passed passed, $failed failed"
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ]
