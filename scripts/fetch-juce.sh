#!/usr/bin/env bash
# Fetches JUCE 8 from Debian's `juce` source package (trixie) with apt's own
# tools and a private configuration, so the machine's apt state is untouched.
# apt checks every downloaded file against the signed trixie index; dpkg-source
# checks the checksums in the .dsc and applies Debian's patches. The project's
# own patches (scripts/patches/juce/*.patch, in name order, -p1 from the JUCE
# source root) are applied after Debian's.
# Prints the unpacked source folder on stdout.
# The sources are fetched once per machine; each set of project patches gets
# its own unpacked tree, shared by every clone and build folder with that set,
# so its paths (which end up in the compiler cache's keys) are the same for all.
#   QOR_DEPS_DIR   cache folder (default: /var/cache/qor/deps for root,
#                  ${XDG_CACHE_HOME:-~/.cache}/qor otherwise)
#   QOR_JUCE_VERSION  Debian version to take (default below)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
if [ -n "${QOR_DEPS_DIR:-}" ]; then
  deps=$QOR_DEPS_DIR
elif [ "$(id -u)" -eq 0 ]; then
  deps=/var/cache/qor/deps
else
  deps=${XDG_CACHE_HOME:-$HOME/.cache}/qor
fi
version=${QOR_JUCE_VERSION:-8.0.6+ds-2}
patches="$root/scripts/patches/juce"

wanted_patches() {  # one "<sha256>  <name>" line per project patch, in order
  local p
  for p in "$patches"/*.patch; do
    [ -f "$p" ] || continue
    printf '%s  %s\n' "$(sha256sum < "$p" | cut -d' ' -f1)" "$(basename "$p")"
  done
}

# One tree per patch set, named by the set's hash: clones with different
# patches (a branch that adds one) each build against their own tree and
# never re-unpack a tree another build is reading. A tree, once complete, is
# never changed again.
set_hash=$(wanted_patches | sha256sum | cut -c1-12)
dest="$deps/juce-$version-$set_hash"

# Several clones may share one cache and configure at the same time.
mkdir -p "$deps"
exec 9>"$deps/.fetch-juce.lock"
flock 9

download() {
  local mirror apt_dir keyring opts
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
  ( cd "$deps/dl" && apt-get "${opts[@]}" -qq source --download-only "juce=$version" >&2 )
}

# Unpacks and patches into a scratch folder that becomes $dest only when every
# patch applied (exactly, no fuzz): a failed or interrupted run leaves no tree.
unpack_and_patch() {
  local dsc tmp p
  dsc=$(ls "$deps/dl"/juce_"${version#*:}".dsc)
  tmp="$dest.tmp"
  rm -rf "$tmp"; mkdir -p "$tmp"
  dpkg-source -x "$dsc" "$tmp/src" >&2
  for p in "$patches"/*.patch; do
    [ -f "$p" ] || continue
    if ! patch -d "$tmp/src" -p1 -f --fuzz=0 --no-backup-if-mismatch --reject-file=- -s < "$p" >&2; then
      echo "fetch-juce: project patch $(basename "$p") does not apply to JUCE $version; update it" >&2
      rm -rf "$tmp"
      exit 1
    fi
    echo "fetch-juce: applied $(basename "$p")" >&2
  done
  wanted_patches > "$tmp/.qor-patches"
  mv "$tmp" "$dest"
}

if [ ! -d "$dest/src" ]; then
  [ -f "$deps/dl/juce_${version#*:}.dsc" ] || download
  unpack_and_patch
fi
echo "$dest/src"
