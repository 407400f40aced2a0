#!/usr/bin/env bash
# Checks in a real host that closing Qor's window leaves nothing behind that
# takes another window's keys or clicks. In Ardour 7 (Debian's `ardour`),
# closing a plug-in's window only hides it: the plug-in's view stays, and its
# toolkit is not told. A session with two tracks, each holding Qor, both
# windows shown; the first window is closed through the window manager and
# opened again from the mixer several times, each time with the preset menu,
# the A/B state menu, the save dialog or a knob's value field open at the
# close, and the window manager handing the keyboard to the second window at
# once. Then a preset name is typed into the reopened window's save dialog
# (the preset file must appear) and the second window's BYP is clicked (its
# window must darken under the bypass veil).
#   scripts/ardour-windows-check.sh [Qor.vst3]   (default: the build folder's)
#   QOR_ARDOUR_CLOSES   closes per open thing (default 2)
# Runs in a private X server with openbox as its window manager and a
# temporary home folder; the real home's plug-ins and settings are never
# touched. Needs ardour, openbox, wmctrl, xdotool, x11-utils, imagemagick.
# Not part of the test suite. Exit status 0 when both the typing and the
# click acted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bundle=$(cd "${1:-${QOR_BUILD_DIR:-$root/build}/Qor_artefacts/Release/VST3/Qor.vst3}" && pwd)
closes=${QOR_ARDOUR_CLOSES:-2}

if [ -z "${QOR_ARDOUR_CHECK_DISPLAY:-}" ]; then
  exec "$root/scripts/with-xvfb.sh" env QOR_ARDOUR_CHECK_DISPLAY=1 "$0" "$bundle"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qor-ardour-windows.XXXXXX")
ardour_pid="" wm_pid=""
stop() {  # a process of ours, politely first
  local pid=$1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}
cleanup() {
  stop "$ardour_pid"
  stop "$wm_pid"
  rm -rf "$work"
}
trap cleanup EXIT

openbox > "$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do wmctrl -m > /dev/null 2>&1 && break; sleep 0.1; done

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7"
cp -r "$bundle" "$HOME/.vst3/Qor.vst3"
# Ardour takes its scan of a plug-in only when the scan is newer than the
# bundle, to the second.
find "$HOME/.vst3/Qor.vst3" -exec touch -d "@$(( $(date +%s) - 60 ))" {} +

# No first-run wizard; the silent engine, started without asking.
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat > "$XDG_CONFIG_HOME/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/Qor.vst3"

# A session with two tracks, each holding Qor, made headless.
session="$work/session"
cat > "$work/make-session.lua" <<EOF
assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no silent engine")
local s = assert (create_session ("$session", "qorwindows", 48000), "no session")
local tracks = s:new_audio_track (1, 2, nil, 2, "Audio", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
for t in tracks:iter () do
  local plugin = ARDOUR.LuaAPI.new_plugin (s, "Qor", ARDOUR.PluginType.VST3, "")
  assert (not plugin:isnil (), "Qor not found")
  t:to_route ():add_processor_by_index (plugin, 0, nil, true)
end
s:save_state ("", false, false, false, false, false)
close_session ()
print ("QOR_SESSION_SAVED")
EOF
ardour7-lua "$work/make-session.lua" > "$work/lua.log" 2>&1 || true
grep -q QOR_SESSION_SAVED "$work/lua.log" || {
  echo "ardour-windows-check: could not make the session:" >&2; tail -5 "$work/lua.log" >&2; exit 2; }

# Both plug-in windows shown on load, side by side (a window named after the
# track's and the plug-in's ids).
python3 - "$session/qorwindows.ardour" <<'EOF'
import sys, xml.etree.ElementTree as ET
path = sys.argv[1]
tree = ET.parse(path)
extra = tree.getroot().find("Extra")
if extra is None:
    extra = ET.SubElement(tree.getroot(), "Extra")
ui = extra.find("UI")
if ui is None:
    ui = ET.SubElement(extra, "UI")
routes = [r for r in tree.getroot().iter("Route") if r.get("name") in ("Audio 1", "Audio 2")]
for i, route in enumerate(sorted(routes, key=lambda r: r.get("name"))):
    qor = next(p for p in route.iter("Processor") if p.get("name") == "Qor")
    name = "P-%s-%s" % (route.get("id"), qor.get("id"))
    ET.SubElement(ui, "Window", {"name": name, "visible": "1", "x-off": str(20 + 800 * i), "y-off": "500",
                                 "x-size": "-1", "y-size": "-1", "custom-ui": "1"})
tree.write(path, encoding="UTF-8", xml_declaration=True)
EOF

ardour -n -a "$session/qorwindows.ardour" > "$work/ardour.log" 2>&1 &
ardour_pid=$!

screen="${TMPDIR:-/tmp}/qor-ardour-windows.png"
fail() {
  import -window root "$screen" 2>/dev/null || true
  echo "ardour-windows-check: $*; the screen: $screen" >&2
  exit 2
}
frame() {  # the window manager's id of a window whose name holds $1, or nothing
  wmctrl -l | awk -v n="$1" 'index($0, n) { print $1; exit }'
}
wait_frame() {  # waits up to a minute for a window whose name holds $1
  for _ in $(seq 600); do
    [ -n "$(frame "$1")" ] && return 0
    kill -0 "$ardour_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "no window named \"$1\""
}
view_of() {  # Qor's own X window: the one of its editor's size inside the plug-in window
  xwininfo -tree -id "$1" | awk '/752x384\+0\+0/ { print $1; exit }'
}
click_at() {  # window x y [button] [clicks]
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.2
  xdotool click --repeat "${5:-1}" --delay 80 "${4:-1}"
  sleep 0.6
}
brightness() { import -window "$1" png:- 2>/dev/null | convert png:- -colorspace Gray -format '%[fx:mean]' info:; }

wait_frame "qorwindows - Ardour"
wait_frame "Audio 1: Qor"
wait_frame "Audio 2: Qor"
main=$(frame "qorwindows - Ardour")
sleep 3   # the plug-in's views are attached after their windows appear
view1=$(view_of "$(frame "Audio 1: Qor")")
view2=$(view_of "$(frame "Audio 2: Qor")")
[ -n "$view1" ] && [ -n "$view2" ] || fail "Qor's views not found in the plug-in windows"

# Ardour's window at a known place, showing its mixer: the strips' Qor
# entries are where the first window is opened again from.
wmctrl -i -r "$main" -e 0,0,0,1348,713
sleep 1
read -r ox oy < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
xdotool mousemove $((ox + 1326)) $((oy + 72)) click 1   # "Mix"
sleep 2

close_first() {  # as the window manager closes it; the keyboard goes to the second window at once
  wmctrl -i -c "$(frame "Audio 1: Qor")"
  xdotool windowactivate "$(frame "Audio 2: Qor")" 2>/dev/null || true
  xdotool mousemove --window "$view2" 400 370
  for _ in $(seq 50); do [ -z "$(frame "Audio 1: Qor")" ] && break; sleep 0.1; done
  [ -z "$(frame "Audio 1: Qor")" ] || fail "the first window did not close"
  sleep 0.5
}
open_first() {  # a double click on the first strip's Qor
  xdotool mousemove $((ox + 331)) $((oy + 215))
  sleep 0.2
  xdotool click --repeat 2 --delay 80 1
  for _ in $(seq 100); do [ -n "$(frame "Audio 1: Qor")" ] && break; sleep 0.1; done
  [ -n "$(frame "Audio 1: Qor")" ] || fail "the first window did not open again"
  sleep 1
  view1=$(view_of "$(frame "Audio 1: Qor")")
}
open_save_dialog() {  # from the preset menu: its list scrolled to the end, then "Save Preset"
  click_at "$view1" 344 32
  xdotool mousemove --window "$view1" 330 200
  xdotool click --repeat 20 --delay 30 5
  sleep 0.5
  click_at "$view1" 230 297
}

click_at "$view2" 400 370   # the second window has been used: the window manager hands it the keyboard later
click_at "$view1" 400 370
for thing in "preset menu" "state menu" "save dialog" "value field"; do
  for _ in $(seq "$closes"); do
    case "$thing" in
      "preset menu") click_at "$view1" 344 32 ;;
      "state menu")  click_at "$view1" 545 32 3 ;;
      "save dialog") open_save_dialog; xdotool type --delay 50 abc ;;
      "value field") click_at "$view1" 480 152 1 2 ;;
    esac
    close_first
    open_first
    echo "closed and opened again with the $thing open"
  done
done

# The reopened window's save dialog takes a typed name.
open_save_dialog
xdotool type --delay 80 QorCheck
xdotool key Return
saved=""
for _ in $(seq 50); do
  saved=$(find "$HOME" -name 'QorCheck.kel' -print -quit)
  [ -n "$saved" ] && break
  sleep 0.1
done
if [ -n "$saved" ]; then typed=1; echo "typed name saved: ${saved#"$HOME"/}"; else typed=0; echo "typed name NOT saved"; fi

# The second window's BYP takes a click: the window darkens under the veil.
before=$(brightness "$view2")
click_at "$view2" 679 32
sleep 1
after=$(brightness "$view2")
if python3 -c "import sys; sys.exit(0 if float('$after') < 0.7 * float('$before') else 1)"; then
  clicked=1; echo "BYP in the second window: acted (brightness $before -> $after)"
else
  clicked=0; echo "BYP in the second window: did NOT act (brightness $before -> $after)"
fi

[ "$typed" = 1 ] && [ "$clicked" = 1 ] || { import -window root "$screen" 2>/dev/null || true; echo "the screen: $screen"; exit 1; }
