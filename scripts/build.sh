#!/usr/bin/env bash
# Builds Qor.vst3 and installs it where Linux VST3 hosts look (~/.vst3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=$("$root/scripts/configure.sh")
export CCACHE_BASEDIR="$root"
cmake --build "$build" --target Qor_VST3 --parallel "$(nproc)"
bundle="$build/Qor_artefacts/${QOR_BUILD_TYPE:-Release}/VST3/Qor.vst3"
dest="${QOR_VST3_INSTALL_DIR:-$HOME/.vst3}"
mkdir -p "$dest"
rm -rf "$dest/Qor.vst3"
cp -R "$bundle" "$dest/"
echo "Installed $dest/Qor.vst3"
