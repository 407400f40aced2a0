#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on its seed corpus. Any crash,
# leak, timeout, sanitizer report or broken invariant fails the run and
# leaves the input under <build>/fuzz-artifacts/.
#   scripts/fuzz.sh [seconds per target]     (default 60)
#   QOR_FUZZ_BUILD_DIR   build folder of the fuzz configuration (default build-asan)
#   QOR_FUZZ_RSS_MB      memory one target may use before it counts as a
#                        failure (default 2048)
#   QOR_FUZZ_JOBS        targets run at once (default: as many as there are
#                        cores and as fit into the available memory)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${QOR_FUZZ_BUILD_DIR:-$root/build-asan}
rss_mb=${QOR_FUZZ_RSS_MB:-2048}

# Memory this run may use: what the machine has available, or less when a
# control group limits it.
available_mb() {
  local mb limit
  mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
  limit=$(cat /sys/fs/cgroup/memory.max 2>/dev/null || echo max)
  if [[ "$limit" =~ ^[0-9]+$ ]]; then
    local used
    used=$(cat /sys/fs/cgroup/memory.current 2>/dev/null || echo 0)
    limit=$(( (limit - used) / 1048576 ))
    [ "$limit" -lt "$mb" ] && mb=$limit
  fi
  echo "$mb"
}
if [ -n "${QOR_FUZZ_JOBS:-}" ]; then
  jobs=$QOR_FUZZ_JOBS
else
  # Every target may grow to its allowance at once; a fifth of the memory
  # stays free for everything else.
  jobs=$(( $(available_mb) * 4 / 5 / rss_mb ))
  [ "$jobs" -gt "$(nproc)" ] && jobs=$(nproc)
  [ "$jobs" -lt 1 ] && jobs=1
fi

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
  case $name in host_state|preset_file|slot_xml) extra+=(-max_len=262144) ;; esac
  if "$root/tests/run-isolated.sh" "$build/tests/fuzz/$target" "${extra[@]}" \
       -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss_mb" -print_final_stats=1 \
       -artifact_prefix="$artifacts/$name/" "$corpus/$name" "$corpus/seeds/$name" >"$log" 2>&1; then
    final_stat() { grep -m1 -o "stat::$1: *[0-9]*" "$log" | grep -o '[0-9]*$'; }
    echo "fuzz $name: ok ($(final_stat number_of_executed_units) runs, peak $(final_stat peak_rss_mb) MB)"
  else
    echo "fuzz $name: FAILED"; tail -40 "$log"; return 1
  fi
}
export -f run_one
export root build corpus artifacts seconds rss_mb
echo "$targets" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
