#!/usr/bin/env bash
# Runs a command with a private Xvfb server as its display, for tests that
# open real windows, take keyboard focus or show callouts.
#   scripts/with-xvfb.sh <command> [args...]
# JUCE asks the X server only for window-manager atoms that already exist;
# on a bare server they don't, and window creation then fails with BadAtom.
# So the server keeps its atoms for its whole life (-noreset) and they are
# interned before the command starts.
set -euo pipefail

atoms=(WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE
       _NET_WM_PING _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN
       _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_ABOVE _NET_WM_WINDOW_TYPE
       _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO _NET_FRAME_EXTENTS
       _NET_WM_ALLOWED_ACTIONS _NET_WM_MOVERESIZE _NET_WORKAREA _NET_ACTIVE_WINDOW
       _NET_WM_PID _NET_WM_USER_TIME _MOTIF_WM_HINTS _WIN_HINTS KWM_WIN_DECORATION
       _KDE_NET_WM_WINDOW_TYPE_OVERRIDE)

fifo=$(mktemp -u "${TMPDIR:-/tmp}/qor-xvfb.XXXXXX")
mkfifo "$fifo"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1000x24 3>"$fifo" 2>"$fifo.log" &
xvfb_pid=$!
cleanup() { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -f "$fifo" "$fifo.log"; }
trap cleanup EXIT

number=""
read -r -t 20 number < "$fifo" || true
if [ -z "$number" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$fifo.log" >&2 || true
  exit 1
fi
export DISPLAY=":$number"
# Setting a root property of type ATOM interns its value. xprop takes one
# atom per value (a comma list would become one atom of that whole name).
for atom in "${atoms[@]}"; do
  xprop -root -f QOR_TEST_ATOM 32a -set QOR_TEST_ATOM "$atom"
done
"$@"
