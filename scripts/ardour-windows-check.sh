#!/usr/bin/env bash
# Checks in a real host that closing Qor's windows leaves nothing behind that
# takes another window's keys or clicks, and that a knob's value field takes
# a typed value. In Ardour 7 (Debian's `ardour`), closing a plug-in's window
# only hides it: the plug-in's view stays, and its toolkit is not told; and
# every click moves the keyboard from Qor's window to Ardour's plug-in window
# and back. A session with two tracks, each holding Qor, both windows shown.
# Round after round, one window (the first track's in odd rounds, the
# second's in even ones) is closed through the window manager with the
# preset menu, the A/B state menu, the save dialog or a knob's value field
# open (in a changing order), the window manager hands the keyboard to the
# other window at once, and the window is opened again from the mixer. After
# each round: a preset name typed into the reopened window's save dialog must
# be saved (the preset file appears), the other window's BYP must take a
# click (its window darkens under the bypass veil, and brightens again with a
# second click), and a value typed into the reopened window's INPUT field,
# opened with a double click, must reach the parameter (read from the saved
# session).
#   scripts/ardour-windows-check.sh [Qor.vst3]   (default: the build folder's)
#   QOR_ARDOUR_ROUNDS   rounds of closes (default 12)
#   QOR_ARDOUR_SHOTS    a folder for a picture of the screen at each step
# Runs in a private X server with openbox as its window manager and a
# temporary home folder; the real home's plug-ins and settings are never
# touched. Needs ardour, openbox, wmctrl, xdotool, x11-utils, imagemagick.
# Not part of the test suite. Prints the counts per track; exit status 0 when
# every typed name was saved, every BYP click acted and every value arrived.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bundle=$(cd "${1:-${QOR_BUILD_DIR:-$root/build}/Qor_artefacts/Release/VST3/Qor.vst3}" && pwd)
rounds=${QOR_ARDOUR_ROUNDS:-12}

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
shot() {  # a picture of the screen at a step, when QOR_ARDOUR_SHOTS names a folder for them
  [ -n "${QOR_ARDOUR_SHOTS:-}" ] || return 0
  mkdir -p "$QOR_ARDOUR_SHOTS"
  import -window root "$QOR_ARDOUR_SHOTS/$1.png" 2>/dev/null || true
}
brightness() { import -window "$1" png:- 2>/dev/null | convert png:- -colorspace Gray -format '%[fx:mean]' info:; }

wait_frame "qorwindows - Ardour"
wait_frame "Audio 1: Qor"
wait_frame "Audio 2: Qor"
main=$(frame "qorwindows - Ardour")
sleep 3   # the plug-in's views are attached after their windows appear
declare -A view
view[1]=$(view_of "$(frame "Audio 1: Qor")")
view[2]=$(view_of "$(frame "Audio 2: Qor")")
[ -n "${view[1]}" ] && [ -n "${view[2]}" ] || fail "Qor's views not found in the plug-in windows"

# Ardour's window at a known place, showing its mixer: the strips' Qor
# entries are where the windows are opened again from.
wmctrl -i -r "$main" -e 0,0,0,1348,713
sleep 1
read -r ox oy < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
xdotool mousemove $((ox + 1326)) $((oy + 72)) click 1   # "Mix"
sleep 2
strip_x=([1]=$((ox + 331)) [2]=$((ox + 441)))

other() { echo $((3 - $1)); }
close_window() {  # track: as the window manager closes it; the keyboard goes to the other window at once
  local t=$1 o
  o=$(other "$1")
  wmctrl -i -c "$(frame "Audio $t: Qor")"
  xdotool windowactivate "$(frame "Audio $o: Qor")" 2>/dev/null || true
  xdotool mousemove --window "${view[$o]}" 400 370
  for _ in $(seq 50); do [ -z "$(frame "Audio $t: Qor")" ] && break; sleep 0.1; done
  [ -z "$(frame "Audio $t: Qor")" ] || fail "window $t did not close"
  sleep 0.5
}
open_window() {  # track: a double click on its strip's Qor
  local t=$1
  xdotool mousemove "${strip_x[$t]}" $((oy + 215))
  sleep 0.2
  xdotool click --repeat 2 --delay 80 1
  for _ in $(seq 100); do [ -n "$(frame "Audio $t: Qor")" ] && break; sleep 0.1; done
  [ -n "$(frame "Audio $t: Qor")" ] || fail "window $t did not open again"
  sleep 1
  view[$t]=$(view_of "$(frame "Audio $t: Qor")")
}
open_save_dialog() {  # track: from the preset menu, its list scrolled to the end, then "Save Preset"
  click_at "${view[$1]}" 344 32
  xdotool mousemove --window "${view[$1]}" 330 200
  xdotool click --repeat 20 --delay 30 5
  sleep 0.5
  click_at "${view[$1]}" 230 297
}
save_session() {  # from Ardour's main window, waiting for the file to change
  local file="$session/qorwindows.ardour" before
  before=$(stat -c %Y.%s "$file")
  sleep 1.1   # the file's time is read to the second
  xdotool windowactivate --sync "$main"
  xdotool key ctrl+s
  for _ in $(seq 200); do
    [ "$(stat -c %Y.%s "$file")" != "$before" ] && { sleep 0.5; return 0; }
    sleep 0.1
  done
  fail "the session was not saved"
}
input_value() {  # track: its Qor's INPUT as the saved session holds it, in dB
  python3 - "$session/qorwindows.ardour" "Audio $1" <<'PY'
import sys, xml.etree.ElementTree as ET
route = next(r for r in ET.parse(sys.argv[1]).getroot().iter("Route") if r.get("name") == sys.argv[2])
qor = next(p for p in route.iter("Processor") if p.get("name") == "Qor")
value = next(c for c in qor.iter("Controllable") if c.get("name") == "Input").get("value")
print("%.2f" % (-24.0 + 48.0 * float(value)))
PY
}

declare -A saved=([1]=0 [2]=0) named=([1]=0 [2]=0) acted=([1]=0 [2]=0) clicked=([1]=0 [2]=0)
declare -A valued=([1]=0 [2]=0) typedvalues=([1]=0 [2]=0)

# A preset name typed into the window's save dialog is saved.
check_save() {  # track round
  local t=$1 name="QorCheck$2w$1" file=""
  open_save_dialog "$t"
  xdotool type --delay 80 "$name"
  shot "round$2-name"
  xdotool key Return
  for _ in $(seq 50); do
    file=$(find "$HOME" -name "$name.kel" -print -quit)
    [ -n "$file" ] && break
    sleep 0.1
  done
  named[$t]=$((named[$t] + 1))
  if [ -n "$file" ]; then saved[$t]=$((saved[$t] + 1)); echo "  window $t: typed name saved"
  else echo "  window $t: typed name NOT saved"; import -window root "${screen%.png}-name-$2.png" 2>/dev/null || true; fi
}

# The window's BYP takes a click (the veil), and a second one takes it away.
check_bypass() {  # track
  local t=$1 before after back
  shot "round$round-bypass"
  before=$(brightness "${view[$t]}")
  click_at "${view[$t]}" 679 32
  sleep 1
  after=$(brightness "${view[$t]}")
  click_at "${view[$t]}" 679 32
  sleep 1
  back=$(brightness "${view[$t]}")
  clicked[$t]=$((clicked[$t] + 1))
  if python3 -c "import sys; sys.exit(0 if float('$after') < 0.7 * float('$before') and float('$back') > 0.9 * float('$before') else 1)"; then
    acted[$t]=$((acted[$t] + 1)); echo "  window $t: BYP acted (brightness $before -> $after -> $back)"
  else
    echo "  window $t: BYP did NOT act (brightness $before -> $after -> $back)"
  fi
}

# A double click on INPUT opens its field; the value typed and Return reach
# the parameter.
check_value_field() {  # track value
  local t=$1 want=$2 got
  click_at "${view[$t]}" 480 152 1 2
  xdotool type --delay 80 -- "$want"
  shot "round$round-value"
  xdotool key Return
  sleep 0.5
  save_session
  got=$(input_value "$t")
  typedvalues[$t]=$((typedvalues[$t] + 1))
  if python3 -c "import sys; sys.exit(0 if abs(float('$got') - float('$want')) < 0.01 else 1)"; then
    valued[$t]=$((valued[$t] + 1)); echo "  window $t: value field took $want dB"
  else
    echo "  window $t: value field did NOT take $want dB (INPUT is $got dB)"
  fi
}

things=("preset menu" "state menu" "save dialog" "value field" "save dialog" "preset menu"
        "value field" "state menu" "value field" "save dialog" "state menu" "preset menu")
click_at "${view[2]}" 400 370   # both windows have been used
click_at "${view[1]}" 400 370
for round in $(seq "$rounds"); do
  t=$(( (round - 1) % 2 + 1 ))
  o=$(other "$t")
  thing=${things[$(( (round - 1) % ${#things[@]} ))]}
  case "$thing" in
    "preset menu") click_at "${view[$t]}" 344 32 ;;
    "state menu")  click_at "${view[$t]}" 545 32 3 ;;
    "save dialog") open_save_dialog "$t"; xdotool type --delay 50 abc ;;
    "value field") click_at "${view[$t]}" 480 152 1 2; xdotool type --delay 50 7 ;;
  esac
  shot "round$round-open"
  close_window "$t"
  open_window "$t"
  shot "round$round-reopened"
  echo "round $round: window $t closed and opened again with the $thing open"
  check_save "$t" "$round"
  check_bypass "$o"
  check_value_field "$t" "$(( round % 2 == 1 ? round : -round ))"
done

echo "window 1: names saved ${saved[1]} of ${named[1]}, value fields took ${valued[1]} of ${typedvalues[1]}, BYP acted ${acted[1]} of ${clicked[1]}"
echo "window 2: names saved ${saved[2]} of ${named[2]}, value fields took ${valued[2]} of ${typedvalues[2]}, BYP acted ${acted[2]} of ${clicked[2]}"
for t in 1 2; do
  [ "${saved[$t]}" = "${named[$t]}" ] && [ "${valued[$t]}" = "${typedvalues[$t]}" ] && [ "${acted[$t]}" = "${clicked[$t]}" ] \
    || { import -window root "$screen" 2>/dev/null || true; echo "the screen: $screen"; exit 1; }
done
