#!/usr/bin/env bash
# Fetches JUCE 8 from Debian's `juce` source package (trixie) with apt's own
# tools and a private configuration, so the machine's apt state is untouched.
# apt checks every downloaded file against the signed trixie index; dpkg-source
# checks the checksums in the .dsc and applies Debian's patches. The project's
# own patches (scripts/patches/juce/*.patch, in name order, -p1 from the JUCE
# source root) are applied after Debian's.
# Prints the unpacked source folder on stdout.
# One copy serves every clone and build folder on the machine: fetched once,
# and its paths (which end up in the compiler cache's keys) are the same for all.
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
dest="$deps/juce-$version"
patches="$root/scripts/patches/juce"
# One "<sha256>  <name>" line for each project patch applied to $dest/src, in order.
stamp="$dest/.qor-patches"

# Several worktrees may share one cache and configure at the same time.
mkdir -p "$deps"
exec 9>"$deps/.fetch-juce.lock"
flock 9

wanted_patches() {
  local p
  for p in "$patches"/*.patch; do
    [ -f "$p" ] || continue
    printf '%s  %s\n' "$(sha256sum < "$p" | cut -d' ' -f1)" "$(basename "$p")"
  done
}

# True when the tree carries a project patch that is no longer wanted as it
# was applied (changed or removed since): it then has to be unpacked afresh.
holds_stale_patches() {
  [ -s "$stamp" ] || return 1
  local applied wanted
  applied=$(cat "$stamp")
  wanted=$(wanted_patches | head -n "$(wc -l < "$stamp")")
  [ "$applied" != "$wanted" ]
}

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

unpack() {
  local dsc
  dsc=$(ls "$deps/dl"/juce_"${version#*:}".dsc)
  rm -rf "$dest"; mkdir -p "$dest"
  dpkg-source -x "$dsc" "$dest/src" >&2
  touch "$dest/.qor-unpacked"
}

# Applies every wanted patch that the tree does not hold yet. A patch counts as
# held when the stamp lists it, or (trees patched before the stamp existed)
# when it reverses exactly. Patches apply exactly (no fuzz) or not at all.
apply_project_patches() {
  local tree="$dest/src" line sum name p
  local exact=(-d "$tree" -p1 -f --fuzz=0 --no-backup-if-mismatch --reject-file=-)
  touch "$stamp"
  while read -r sum name; do
    [ -n "$name" ] || continue
    grep -qxF "$sum  $name" "$stamp" && continue
    p="$patches/$name"
    if patch "${exact[@]}" -R --dry-run -s < "$p" >/dev/null 2>&1; then
      echo "fetch-juce: $name is already applied" >&2
    elif patch "${exact[@]}" --dry-run -s < "$p" >/dev/null 2>&1; then
      patch "${exact[@]}" -s < "$p" >&2
      echo "fetch-juce: applied $name" >&2
    else
      echo "fetch-juce: project patch $name no longer applies to $tree:" >&2
      patch "${exact[@]}" --dry-run < "$p" >&2 || true
      echo "fetch-juce: update the patch for this JUCE version (or delete $dest to unpack afresh)" >&2
      exit 1
    fi
    echo "$sum  $name" >> "$stamp"
  done <<< "$(wanted_patches)"
}

if [ ! -f "$dest/.qor-unpacked" ] || holds_stale_patches; then
  [ -f "$dest/.qor-unpacked" ] && echo "fetch-juce: project patches changed; unpacking JUCE afresh" >&2
  download
  unpack
fi
apply_project_patches
echo "$dest/src"
