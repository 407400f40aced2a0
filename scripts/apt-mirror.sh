#!/usr/bin/env bash
# Prints the Debian archive mirror this machine's apt already uses, so that
# no registry host is ever written into the project.
set -euo pipefail
mirror=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  while read -r key val _; do
    if [ "$key" = "URIs:" ] && [[ "$val" != *security* ]]; then mirror="$val"; break 2; fi
  done < "$f"
done
if [ -z "$mirror" ]; then
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    mirror=$(awk '$1=="deb" && $0 !~ /security/ { for (i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' "$f")
    [ -n "$mirror" ] && break
  done
fi
[ -n "$mirror" ] || { echo "apt-mirror: no Debian mirror found in the apt configuration" >&2; exit 1; }
echo "${mirror%/}"
