#!/usr/bin/env bash
# Fetches JUCE 8 from Debian's `juce` source package (trixie) with apt's own
# tools and a private configuration, so the machine's apt state is untouched.
# apt checks every downloaded file against the signed trixie index; dpkg-source
# checks the checksums in the .dsc and applies Debian's patches.
# Prints the unpacked source folder on stdout.
#   QOR_DEPS_DIR   cache folder (default: <project>/.deps)
#   QOR_JUCE_VERSION  Debian version to take (default below)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
deps=${QOR_DEPS_DIR:-$root/.deps}
version=${QOR_JUCE_VERSION:-8.0.6+ds-2}
upstream=${version%%-*}; upstream=${upstream%%+*}
dest="$deps/juce-$version"

apply_project_patches() {
  local tree=$1
  for p in "$root"/scripts/patches/juce/*.patch; do
    [ -f "$p" ] || continue
    if patch -d "$tree" -p1 -R --dry-run -s -f < "$p" >/dev/null 2>&1; then
      continue   # already applied
    fi
    if ! patch -d "$tree" -p1 --dry-run -s -f < "$p" >/dev/null 2>&1; then
      echo "fetch-juce: project patch $(basename "$p") no longer applies to $tree" >&2
      exit 1
    fi
    patch -d "$tree" -p1 -s -f < "$p" >&2
    echo "fetch-juce: applied $(basename "$p")" >&2
  done
}

if [ -f "$dest/.qor-unpacked" ]; then
  apply_project_patches "$dest/src"
  echo "$dest/src"; exit 0
fi

mirror=$("$here/apt-mirror.sh")
apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/etc" "$deps/dl"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
echo "deb-src [signed-by=$keyring] $mirror trixie main" > "$apt_dir/etc/sources.list"
opts=(-o "Dir::Etc::sourcelist=$apt_dir/etc/sources.list" -o "Dir::Etc::sourceparts=-"
      -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
      -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")
echo "fetch-juce: reading trixie source index" >&2
apt-get "${opts[@]}" -qq update >&2
rm -rf "$dest"; mkdir -p "$dest"
( cd "$deps/dl" && apt-get "${opts[@]}" -qq source --download-only "juce=$version" >&2 )
dsc=$(ls "$deps/dl"/juce_"${version#*:}".dsc)
dpkg-source -x "$dsc" "$dest/src" >&2
touch "$dest/.qor-unpacked"
apply_project_patches "$dest/src"
echo "$dest/src"
