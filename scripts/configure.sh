#!/usr/bin/env bash
# Configures the build folder (default: build/) once; later calls reuse it.
# Extra arguments go to CMake.
#   QOR_BUILD_DIR    build folder
#   QOR_BUILD_TYPE   CMake build type (default Release)
#   QOR_JUCE_DIR     your own JUCE 8 checkout instead of Debian's juce source package
#   QOR_DEPS_DIR     where Debian's JUCE is fetched to (see scripts/fetch-juce.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QOR_BUILD_DIR:-$root/build}
# JUCE is fetched once per machine, outside the clone, before CMake runs.
juce=${QOR_JUCE_DIR:-}
[ -n "$juce" ] || juce=$("$root/scripts/fetch-juce.sh")
args=(-S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${QOR_BUILD_TYPE:-Release}" -DQOR_JUCE_DIR="$juce")
# Ninja when it is there; a folder keeps the generator it was made with.
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  args+=(-G Ninja)
fi
[ -n "${QOR_AAX_SDK_PATH:-}" ] && args+=(-DQOR_AAX_SDK_PATH="$QOR_AAX_SDK_PATH")
# JUCE builds its helper tool at configure time with a plain "cmake --build".
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake "${args[@]}" "$@" >/dev/null
echo "$build"
