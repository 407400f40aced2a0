#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing. Run as root (or with sudo available).
set -euo pipefail
packages=(cmake g++ make pkg-config dpkg-dev patch libasound2-dev libfreetype-dev libfontconfig1-dev
          libx11-dev libxcb1-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libjpeg-dev libpng-dev
          zlib1g-dev libflac-dev libvorbis-dev libgtest-dev libbenchmark-dev xvfb xauth x11-utils x11-xkb-utils xdotool imagemagick debian-archive-keyring
          clang libclang-rt-14-dev)
# Faster builds when present: compiler cache, Ninja, lld.
optional=(ccache ninja-build lld)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
for p in "${optional[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p?")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
required=(); opt=()
for p in "${missing[@]}"; do
  case "$p" in *\?) opt+=("${p%\?}") ;; *) required+=("$p") ;; esac
done
[ ${#required[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${required[@]}"
for p in "${opt[@]}"; do
  $sudo apt-get install -y -qq --no-install-recommends "$p" || echo "install-deps: optional $p not installed" >&2
done
