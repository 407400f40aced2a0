#!/usr/bin/env bash
# Runs one test program with a fresh, empty home folder that is removed
# afterwards, so tests never read or write a real user's files.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/qor-test-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share"
export QOR_TEST_HOME="$home"
"$@"
