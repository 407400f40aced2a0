#!/usr/bin/env bash
# Checks in a real host that a key pressed after a click inside Qor's window
# reaches the host as the key pressed: in Ardour 7 (Debian's `ardour`),
# keypad Enter adds a marker at the playhead (Return, which it must not arrive
# as, sends the playhead to the start). Opens a session with Qor on a track
# and its window shown, clicks inside Qor, presses keypad Enter, saves the
# session from Ardour's own window and counts the markers in the saved file.
# Right goes first, so the marker lands a grid step from the start. Then, as a
# check of the check, the same keys in Ardour's own window add a second one.
#   scripts/ardour-keys-check.sh [Qor.vst3]   (default: the build folder's)
# Runs in a private X server and a temporary home folder; the real home's
# plug-ins and settings are never touched. Needs ardour, xdotool, x11-utils.
# Not part of the test suite. Exit status 0 when keypad Enter pressed in Qor
# added its marker.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bundle=$(cd "${1:-${QOR_BUILD_DIR:-$root/build}/Qor_artefacts/Release/VST3/Qor.vst3}" && pwd)

if [ -z "${QOR_ARDOUR_CHECK_DISPLAY:-}" ]; then
  exec "$root/scripts/with-xvfb.sh" env QOR_ARDOUR_CHECK_DISPLAY=1 "$0" "$bundle"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qor-ardour.XXXXXX")
ardour_pid=""
cleanup() {
  if [ -n "$ardour_pid" ] && kill -0 "$ardour_pid" 2>/dev/null; then
    kill "$ardour_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$ardour_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$ardour_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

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

# A session with one track holding Qor, made headless.
session="$work/session"
cat > "$work/make-session.lua" <<EOF
assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no silent engine")
local s = assert (create_session ("$session", "qorkeys", 48000), "no session")
local tracks = s:new_audio_track (1, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local plugin = ARDOUR.LuaAPI.new_plugin (s, "Qor", ARDOUR.PluginType.VST3, "")
assert (not plugin:isnil (), "Qor not found")
for t in tracks:iter () do
  t:to_route ():add_processor_by_index (plugin, 0, nil, true)
end
s:save_state ("", false, false, false, false, false)
close_session ()
print ("QOR_SESSION_SAVED")
EOF
ardour7-lua "$work/make-session.lua" > "$work/lua.log" 2>&1 || true
grep -q QOR_SESSION_SAVED "$work/lua.log" || {
  echo "ardour-keys-check: could not make the session:" >&2; tail -5 "$work/lua.log" >&2; exit 2; }

# Ardour shows a plug-in's window on load when the session says it was open
# (a window named after the track's and the plug-in's ids).
python3 - "$session/qorkeys.ardour" <<'EOF'
import sys, xml.etree.ElementTree as ET
path = sys.argv[1]
tree = ET.parse(path)
route = next(r for r in tree.getroot().iter("Route") if r.get("name") == "Audio 1")
qor = next(p for p in route.iter("Processor") if p.get("name") == "Qor")
name = "P-%s-%s" % (route.get("id"), qor.get("id"))
extra = tree.getroot().find("Extra")
if extra is None:
    extra = ET.SubElement(tree.getroot(), "Extra")
ui = extra.find("UI")
if ui is None:
    ui = ET.SubElement(extra, "UI")
ET.SubElement(ui, "Window", {"name": name, "visible": "1", "x-off": "0", "y-off": "0",
                             "x-size": "-1", "y-size": "-1", "custom-ui": "1"})
tree.write(path, encoding="UTF-8", xml_declaration=True)
EOF

ardour -n -a "$session/qorkeys.ardour" > "$work/ardour.log" 2>&1 &
ardour_pid=$!

find_window() {  # the first window whose name matches $1, waiting up to a minute
  local id=""
  for _ in $(seq 600); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$ardour_pid" 2>/dev/null || break
    sleep 0.1
  done
  import -window root "${TMPDIR:-/tmp}/qor-ardour-check.png" 2>/dev/null || true
  echo "ardour-keys-check: no window named \"$1\"; the screen: ${TMPDIR:-/tmp}/qor-ardour-check.png" >&2
  return 1
}
markers() { grep -c 'flags="IsMark"' "$session/qorkeys.ardour" || true; }
save() {  # from Ardour's main window, waiting for the file to change
  local before
  before=$(stat -c %Y.%s "$session/qorkeys.ardour")
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+s
  for _ in $(seq 200); do
    [ "$(stat -c %Y.%s "$session/qorkeys.ardour")" != "$before" ] && { sleep 0.5; return 0; }
    sleep 0.1
  done
  echo "ardour-keys-check: the session was not saved" >&2
  return 1
}

main=$(find_window "qorkeys - Ardour")
plugin=$(find_window "^Audio 1: Qor")
sleep 3   # the plug-in's view is attached after its window appears

# Qor's own X window: the one of its editor's size inside the plug-in window.
view=$(xwininfo -tree -id "$plugin" | awk '/752x384\+/ { print $1; exit }')
[ -n "$view" ] || { echo "ardour-keys-check: Qor's view not found in the plug-in window" >&2; exit 2; }

xdotool mousemove --window "$view" 300 340 click 1   # an empty spot inside Qor
sleep 1
focus=$(printf '0x%x' "$(xdotool getwindowfocus)")
if [ "$focus" = "$view" ] || xwininfo -tree -id "$view" | grep -q "^ *$focus "; then where="Qor's"; else where="not Qor's"; fi
echo "keyboard focus after the click: $focus ($where)"
# The playhead a grid step on (Right), then a marker there (keypad Enter).
xdotool key --delay 200 Right KP_Enter
sleep 1
save
in_qor=$(markers)
echo "markers after Right, keypad Enter pressed in Qor: $in_qor"

xdotool key --delay 200 Right KP_Enter   # Ardour's main window has the keyboard now
sleep 1
save
echo "markers after Right, keypad Enter pressed in Ardour's own window as well: $(markers)"
grep -o '<Location [^>]*IsMark[^>]*>' "$session/qorkeys.ardour" || true

[ "$in_qor" = 1 ]
