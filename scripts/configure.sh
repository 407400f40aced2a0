#!/usr/bin/env bash
# Configures the build folder (default: build/) once; later calls reuse it.
#   QOR_BUILD_DIR    build folder
#   QOR_BUILD_TYPE   CMake build type (default Release)
#   QOR_JUCE_DIR     your own JUCE 8 checkout instead of Debian's juce source package
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QOR_BUILD_DIR:-$root/build}
args=(-S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${QOR_BUILD_TYPE:-Release}")
[ -n "${QOR_JUCE_DIR:-}" ] && args+=(-DQOR_JUCE_DIR="$QOR_JUCE_DIR")
[ -n "${QOR_AAX_SDK_PATH:-}" ] && args+=(-DQOR_AAX_SDK_PATH="$QOR_AAX_SDK_PATH")
export CCACHE_BASEDIR="$root"
# JUCE builds its helper tool at configure time with a plain "cmake --build".
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake "${args[@]}" "$@" >/dev/null
echo "$build"
