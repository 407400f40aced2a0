#!/usr/bin/env bash
# Builds everything (plug-in, tests, benchmarks) and runs every test, then the
# concurrency tests again under ThreadSanitizer. Tests that need a display get
# a private Xvfb server.
#   QOR_SKIP_SANITIZERS=1   run only the plain build's tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root"
jobs=$(nproc)

build=$("$root/scripts/configure.sh")
cmake --build "$build" --parallel "$jobs"

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
  sleep 1
fi

status=0
(cd "$build" && ctest --output-on-failure --timeout 900 -j "$jobs") || status=1

if [ -z "${QOR_SKIP_SANITIZERS:-}" ]; then
  tsan=$(QOR_BUILD_DIR="$root/build-tsan" QOR_BUILD_TYPE=RelWithDebInfo "$root/scripts/configure.sh" \
         -DQOR_SANITIZE=thread -DQOR_BUILD_BENCH=OFF)
  cmake --build "$tsan" --target qor_unit_tests --parallel "$jobs"
  echo "ThreadSanitizer: concurrency tests"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    "$root/tests/run-isolated.sh" "$tsan/tests/qor_unit_tests" --gtest_filter='*Concurrency*' || status=1
fi

exit $status
