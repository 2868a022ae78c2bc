#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer, ASan and UBSan, runs each for SECONDS, and
# prints a table of executions and findings per target.
#
# Usage: scripts/fuzz.sh [-j JOBS] [--seeds-only] [SECONDS] [TARGET...]
#   SECONDS     fuzzing time per target (default 600); the run starts with the target's seed corpus
#               (tests/fuzz/corpus/<target>/), which is always read whole.
#   TARGET...   names such as weather_page or hot_search (default: every tests/fuzz/fuzz_<name>.cpp).
#   -j JOBS     targets run at once (default 1).
#   --seeds-only  start from the seeds alone; otherwise the inputs that earlier runs found to reach new
#               code (kept in <build>/corpus/<target>/) are read as well, and new ones are added there.
# The build directory is $VANTOR_FUZZ_BUILD_DIR, else build-fuzz/. A finding (a crash, a failed property,
# a leak, a time-out, memory beyond the limits) leaves its input in <build>/findings/<target>/ and the
# log of the run in <build>/logs/<target>.log; the script then exits 1. An input slower than 10 s but
# within the time-out is kept there too (slow-unit-*) and listed, but is no finding: on a shared or
# busy machine the wall clock counts the time the target waited for a processor. Replay an input with
# <build>/tests/fuzz/fuzz_<target> <input>: it says how long the input took.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOR_FUZZ_BUILD_DIR:-$root/build-fuzz}"

jobs=1
seeds_only=0
seconds=600
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs="$2"; shift 2 ;;
    -j*) jobs="${1#-j}"; shift ;;
    --seeds-only) seeds_only=1; shift ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *)
      if [ ${#targets[@]} -eq 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then seconds="$1"; else targets+=("$1"); fi
      shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/tests/fuzz/fuzz_*.cpp; do
    name="$(basename "$src" .cpp)"
    [ "$name" = fuzz_support ] || targets+=("${name#fuzz_}")
  done
fi
for t in "${targets[@]}"; do
  [ -f "$root/tests/fuzz/fuzz_$t.cpp" ] || { echo "no fuzz target $t (tests/fuzz/fuzz_$t.cpp)" >&2; exit 2; }
done

compiler="$(command -v clang++-14 || command -v clang++ || true)"
[ -n "$compiler" ] || { echo "clang++ not found (scripts/install-deps.sh installs clang-14)" >&2; exit 2; }
echo "building the fuzz targets in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
  -DVANTOR_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target fuzz_targets -j "$(nproc)"

export LC_ALL=C.UTF-8
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && command -v llvm-symbolizer-14 >/dev/null 2>&1; then
  export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-14)"
fi

mkdir -p "$build/logs" "$build/findings" "$build/corpus"
# Every store of a settings target ends in an fsync; in memory (/dev/shm) that costs nothing.
scratch="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# run TARGET: fuzzes one target; its log is <build>/logs/TARGET.log.
run() {
  local t="$1"
  local corpus="$build/corpus/$t"
  if [ "$seeds_only" = 1 ]; then corpus="$scratch/corpus-$t"; fi
  mkdir -p "$corpus" "$build/findings/$t" "$scratch/tmp-$t"
  # The settings targets work in a temporary folder; one that a crash leaves goes with the scratch folder.
  # An input that takes 25 s is a hang. Memory counts as it is used (resident, 2 GiB): one allocation may
  # ask for more than it touches, as the ICO reader asks for the size an entry declares (up to the 2 GiB
  # of a QByteArray) and fills only what the file holds. What a picture keeps is checked by its target.
  local rc=0
  TMPDIR="$scratch/tmp-$t" "$build/tests/fuzz/fuzz_$t" "$corpus" "$root/tests/fuzz/corpus/$t" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t/" >"$build/logs/$t.log" 2>&1 || rc=$?
  echo "$rc" >"$scratch/status-$t"
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzzing $t for $seconds s"
  run "$t" &
done
wait

status=0
printf '\n%-18s %12s %9s %7s %7s %8s %5s  %s\n' target executions exec/s cov corpus "rss MB" slow findings
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  execs="$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -1)"
  rss="$(sed -n 's/^stat::peak_rss_mb: //p' "$log" | tail -1)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  corp="$(grep -o 'corp: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  found="$(sed -n 's/.*Test unit written to //p' "$log" | grep -v '/slow-unit-' || true)"
  slow="$(grep -c 'Test unit written to .*/slow-unit-' "$log" || true)"
  rate="-"
  if [ -n "$execs" ] && [ "$seconds" -gt 0 ]; then rate=$((execs / seconds)); fi
  result="none"
  if [ -n "$found" ]; then
    result="$(echo "$found" | wc -l): $(echo "$found" | tr '\n' ' ')"
    status=1
  elif [ "$(cat "$scratch/status-$t" 2>/dev/null || echo 1)" -ne 0 ]; then
    result="failed, see $log"
    status=1
  fi
  printf '%-18s %12s %9s %7s %7s %8s %5s  %s\n' "$t" "${execs:--}" "$rate" "${cov:--}" "${corp:--}" "${rss:--}" "${slow:-0}" "$result"
done
if [ "$status" -ne 0 ]; then
  echo
  echo "findings: the inputs are listed above; the reports are in $build/logs/"
  for t in "${targets[@]}"; do
    if grep 'Test unit written to' "$build/logs/$t.log" | grep -qv '/slow-unit-'; then
      echo "--- $t"
      grep -m1 -E '^(==[0-9]+==ERROR|property failed|SUMMARY)|runtime error' "$build/logs/$t.log" || true
    fi
  done
fi
exit "$status"
