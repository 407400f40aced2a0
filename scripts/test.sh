#!/usr/bin/env bash
# Builds everything (plug-in, tests, benchmarks) and runs every test. Tests
# that need a display get a private Xvfb server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=$("$root/scripts/configure.sh")
export CCACHE_BASEDIR="$root"
cmake --build "$build" --parallel "$(nproc)"

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
  sleep 1
fi

cd "$build"
ctest --output-on-failure --timeout 900 -j "$(nproc)"
