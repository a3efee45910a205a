#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz, runs the
# saved findings in fuzz/regressions/TARGET once each, then fuzzes each target
# for a bounded time. Usage: scripts/fuzz.sh [--cpu] [SECONDS [TARGET...]]
# (default 60 seconds each, every target). SECONDS are wall-clock seconds, or
# with --cpu seconds of processor time, the measure of a long run on a busy
# machine. docs/fuzzing.md says how to run long.
set -euo pipefail
cd "$(dirname "$0")/.."
budget=wall
if [ "${1:-}" = --cpu ]; then budget=cpu; shift; fi
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(inflate profile script kxmake startup extract)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j "$(nproc)"

dictionary() {
  case $1 in
    inflate) echo fuzz/dictionaries/deflate.dict ;;
    profile) echo fuzz/dictionaries/profile.dict ;;
    script) echo fuzz/dictionaries/script.dict ;;
    *) echo fuzz/dictionaries/zip.dict ;;
  esac
}

# Runs one target on its corpus and seeds until its budget is spent. A CPU
# budget is watched from outside: the fuzzer is interrupted (SIGINT, which
# makes libFuzzer print its final statistics and exit with 72) once its
# processor time reaches the budget.
run_fuzzer() {
  local target=$1 fuzzer=$2 corpus=$3
  local options=(-timeout=30 -rss_limit_mb=2560 -print_final_stats=1 -dict="$(dictionary "$target")"
                 -artifact_prefix="$findings/$target-")
  if [ "$budget" = wall ]; then
    "$fuzzer" -max_total_time="$seconds" "${options[@]}" "$corpus" "build-fuzz/fuzz/seeds/$target"
    return
  fi
  "$fuzzer" "${options[@]}" "$corpus" "build-fuzz/fuzz/seeds/$target" &
  local pid=$! ticks_per_second used=0
  ticks_per_second=$(getconf CLK_TCK)
  while kill -0 "$pid" 2>/dev/null; do
    # utime and stime are fields 14 and 15 of /proc/PID/stat (the name in field 2 has no blanks here).
    used=$(awk -v hz="$ticks_per_second" '{ print int(($14 + $15) / hz) }' "/proc/$pid/stat" 2>/dev/null || echo 0)
    if [ "$used" -ge "$seconds" ]; then
      kill -INT "$pid"
      break
    fi
    sleep 5
  done
  local result=0
  wait "$pid" || result=$?
  echo "cpu seconds: $used"
  [ "$result" -eq 0 ] || [ "$result" -eq 72 ]
}

# The targets make their sandboxes below TMPDIR for every input: kept in
# memory, the kxmake target runs several times as many inputs a second as
# on a disk (about 5,000 against 1,000 here).
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  TMPDIR=$(mktemp -d /dev/shm/kxfuzz.XXXXXX)
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
fi
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
findings=build-fuzz/fuzz/findings
mkdir -p "$findings"
status=0
for target in "${targets[@]}"; do
  fuzzer=build-fuzz/fuzz/${target}_fuzzer
  if [ -d "fuzz/regressions/$target" ] && [ -n "$(ls -A "fuzz/regressions/$target")" ]; then
    echo "== $target: saved findings"
    "$fuzzer" -runs=0 "fuzz/regressions/$target" 2>&1 | tail -n 3 || status=1
  fi
  corpus=build-fuzz/fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== $target: ${seconds} s ($budget)"
  if ! run_fuzzer "$target" "$fuzzer" "$corpus" > "build-fuzz/fuzz/$target.log" 2>&1; then
    status=1
    tail -n 60 "build-fuzz/fuzz/$target.log"
  fi
  grep -E '^(stat::number_of_executed_units|stat::new_units_added)|^Done|cov: |^cpu seconds' "build-fuzz/fuzz/$target.log" | tail -n 5
done
[ $status -eq 0 ] && echo "fuzzing: no findings" || echo "fuzzing: findings in $findings (see build-fuzz/fuzz/*.log)"
exit $status
