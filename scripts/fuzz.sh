#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on its seed corpus. Any crash,
# leak, timeout, sanitizer report or broken invariant fails the run and
# leaves the input under <build>/fuzz-artifacts/.
#   scripts/fuzz.sh [seconds per target]     (default 60)
#   QOR_FUZZ_BUILD_DIR   build folder of the fuzz configuration (default build-asan)
#   QOR_FUZZ_JOBS        targets run at once (default: number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${QOR_FUZZ_BUILD_DIR:-$root/build-asan}
jobs=${QOR_FUZZ_JOBS:-$(nproc)}

# The fuzz targets link the shared sanitizer runtime (the plug-in module
# needs it) after libFuzzer's own libraries.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

targets=$(cd "$build/tests/fuzz" && ls qor_fuzz_* | grep -v seeds)
corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
"$root/tests/run-isolated.sh" "$build/tests/fuzz/qor_fuzz_seeds" "$corpus/seeds"

run_one() {
  local target=$1 name=${1#qor_fuzz_}
  mkdir -p "$corpus/$name" "$artifacts/$name"
  local log="$artifacts/$name.log"
  # Each target's tokens, and room for states and presets as large as a
  # damaged one can be (deep nesting takes a few hundred kilobytes).
  local extra=()
  [ -f "$root/tests/fuzz/dict/$name.dict" ] && extra+=(-dict="$root/tests/fuzz/dict/$name.dict")
  case $name in host_state|preset_file) extra+=(-max_len=262144) ;; esac
  if "$root/tests/run-isolated.sh" "$build/tests/fuzz/$target" "${extra[@]}" \
       -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$artifacts/$name/" "$corpus/$name" "$corpus/seeds/$name" >"$log" 2>&1; then
    echo "fuzz $name: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $name: FAILED"; tail -40 "$log"; return 1
  fi
}
export -f run_one
export root build corpus artifacts seconds
echo "$targets" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
