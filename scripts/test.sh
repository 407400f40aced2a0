#!/usr/bin/env bash
# Builds everything (plug-in, tests, benchmarks) and runs every test; then
# the same tests and the fuzz targets in an AddressSanitizer + UB sanitizer
# build (clang), and the concurrency tests under ThreadSanitizer.
# Tests that need a display get a private Xvfb server.
#   QOR_SKIP_SANITIZERS=1   run only the plain build's tests
#   QOR_FUZZ_SECONDS        time per fuzz target (default 60)
#   QOR_TEST_TIMEOUT        seconds one test program may take (default 1800)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
# Generous per-test limit (sanitizer builds run several times slower); it
# rules, the test definitions set none.
timeout=${QOR_TEST_TIMEOUT:-1800}

build=$("$root/scripts/configure.sh")
cmake --build "$build" --parallel "$jobs"

# Every sanitizer report fails the run; known harmless reports inside JUCE are
# listed in tests/sanitizers/.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp"
export ASAN_OPTIONS="detect_leaks=1"

passed=0; failed=0
stage() {  # stage <name> <command...>: runs one stage of the test run and counts it
  local name=$1; shift
  echo "== $name"
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "== $name: FAILED"; fi
}

# Every test program starts a private X server of its own (tests/CMakeLists.txt).
run_ctest() {  # run_ctest <build folder>
  (cd "$1" && ctest --output-on-failure --timeout "$timeout" -j "$jobs")
}

stage "tests" run_ctest "$build"

if [ -z "${QOR_SKIP_SANITIZERS:-}" ]; then
  asan=$(CC=clang CXX=clang++ QOR_BUILD_DIR="$root/build-asan" "$root/scripts/configure.sh" \
         -DQOR_SANITIZE=address,undefined -DQOR_FUZZ=ON -DQOR_BUILD_BENCH=OFF)
  # The build itself loads the plug-in (to write its VST3 module info).
  ASAN_OPTIONS=detect_leaks=0 cmake --build "$asan" --parallel "$jobs"
  stage "tests under AddressSanitizer + UndefinedBehaviorSanitizer" run_ctest "$asan"
  stage "fuzzing" "$root/scripts/fuzz.sh" "${QOR_FUZZ_SECONDS:-60}"

  # The program holds the concurrency tests and nothing else, so it runs whole
  # (a test filter that matched nothing would pass with no test run).
  # GCC here: clang links its ThreadSanitizer runtime statically, and its
  # operator new then clashes with the unit tests' counting one.
  tsan=$(QOR_BUILD_DIR="$root/build-tsan" "$root/scripts/configure.sh" \
         -DQOR_SANITIZE=thread -DQOR_BUILD_BENCH=OFF)
  cmake --build "$tsan" --target qor_concurrency_tests --parallel "$jobs"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    stage "concurrency tests under ThreadSanitizer" \
    "$root/scripts/with-xvfb.sh" "$root/tests/run-isolated.sh" "$tsan/tests/qor_concurrency_tests"
fi

echo "Stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
