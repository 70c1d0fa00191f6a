#!/bin/sh
# Opens the plug-in's editor inside Ardour's full window (a third-party Linux
# host) on the X server in DISPLAY, drags a knob in it and checks what a user
# of the host would notice: every mapped top-level window is still one of the
# host's, the X keyboard focus is not inside the plug-in's editor, and the
# knob's new value reached the host (it is in the session the host saves).
# Then the host keeps its keys: Space starts the host's transport with the
# pointer over the editor, and again after a click on a modulation matrix row
# with the pointer over the host's main window.
# The session, with the module on a MIDI track and its window marked open, is
# made first by Ardour's headless Lua session; the host's preferences start
# the dummy audio backend without asking.
# With "chooser" after the module, the host runs under a window manager
# (openbox) instead, and the editor's global Save opens the file chooser (the
# preset has no file yet), a click inside it and Escape, or the window
# manager's close (Alt+F4), close it, 20 times:
# the host must live through it and report no X error. Then a name typed with
# no click into the chooser's name field (as the chooser takes the focus, and
# a second later) and Return save the preset under that name.
# Usage: ardour_editor.sh <plugin.so> [chooser]  (exits 77 when Ardour or the X tools are missing)
# KEEP=1 keeps the temporary folder (home, session, logs) for a look.
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ] || { [ $# -eq 2 ] && [ "$2" != chooser ]; }; then
    echo "usage: ardour_editor.sh <plugin.so> [chooser]" >&2
    exit 2
fi
mode=${2:-keys}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour_home.sh"
ardour=$(command -v ardour || true)
if [ -z "$scanner" ] || [ -z "$lua" ] || [ -z "$ardour" ]; then
    echo "SKIP: Ardour is not installed (scripts/install-deps.sh installs ardour)" >&2
    exit 77
fi
tools="xdotool xwininfo xprop python3"
[ "$mode" = chooser ] && tools="$tools openbox"
for tool in $tools; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed" >&2
        exit 77
    fi
done
if [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: no X display (run under xvfb-run)" >&2
    exit 77
fi

work=
host_pid=
wm_pid=
finish() {
    if [ -n "$wm_pid" ]; then
        kill "$wm_pid" 2>/dev/null || true
        wait "$wm_pid" 2>/dev/null || true
    fi
    if [ -n "$host_pid" ]; then
        kill "$host_pid" 2>/dev/null || true
        for _ in $(seq 20); do
            kill -0 "$host_pid" 2>/dev/null || break
            sleep 0.5
        done
        kill -9 "$host_pid" 2>/dev/null || true
        wait "$host_pid" 2>/dev/null || true
    fi
    if [ -n "${KEEP:-}" ]; then echo "kept $work"; elif [ -n "$work" ]; then rm -rf "$work"; fi
}
trap finish EXIT
fail() {
    echo "FAILED: $*" >&2
    xwininfo -root -children >&2 || true
    exit 1
}
ardour_home "$1"
mkdir -p "$XDG_CONFIG_HOME/ardour7"
# A preset folder that is not empty keeps the plug-in's first-start window closed.
mkdir -p "$XDG_CONFIG_HOME/Trelvik/Morvanta/Presets/Mine"
if ! env -u DISPLAY timeout 120 "$lua" "$here/ardour_render.lua" "$work/vst" "$module" "$work/session" session \
        > "$work/session.log" 2>&1 || ! grep -q '^SESSION DONE$' "$work/session.log"; then
    cat "$work/session.log"
    fail "the headless session did not make the session"
fi
session="$work/session/render.ardour"

# The plug-in's state as the host saved it: the named parameter's value from
# the chunk (the framework's binary XML: magic, size, text) of the session file.
saved_value() {
    python3 - "$session" "$1" <<'EOF'
import base64, struct, sys, time, xml.etree.ElementTree as ET
# A loaded machine may still be writing the file: read until it is whole.
for _ in range(600):
    try:
        chunk = next(ET.parse(sys.argv[1]).getroot().iter("chunk")).text
        break
    except (ET.ParseError, OSError, StopIteration):
        time.sleep(0.1)
data = base64.b64decode(chunk)
size = struct.unpack("<I", data[4:8])[0]
state = ET.fromstring(data[8:8 + size].rstrip(b"\0"))
print(next((p.get("value") for p in state.iter("param") if p.get("name") == sys.argv[2]), "(missing)"))
EOF
}
# The host reopens the windows a session marks visible: the plug-in's window too.
python3 - "$session" <<'EOF'
import sys, xml.etree.ElementTree as ET
path = sys.argv[1]
tree = ET.parse(path)
route = next(r for r in tree.getroot().iter("Route") if r.get("name") == "synth")
plugin = next(p for p in route.iter("Processor") if p.get("type") == "lxvst")
extra = tree.getroot().find("Extra")
if extra is None:
    extra = ET.SubElement(tree.getroot(), "Extra")
ET.SubElement(ET.SubElement(extra, "UI"), "Window", {
    "name": "P-%s-%s" % (route.get("id"), plugin.get("id")), "visible": "1", "x-off": "0", "y-off": "0",
    "x-size": "-1", "y-size": "-1", "custom-ui": "1"})
tree.write(path, xml_declaration=True, encoding="UTF-8")
EOF
frequency_before=$(saved_value "Layer 1 VCO Frequency")

# Ardour 7's preferences: been here before (no first-run wizard), the dummy
# backend started without the audio setup dialog, the module's folder as the
# plug-in path.
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat > "$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="plugin-path-lxvst" value="$work/vst"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

if [ "$mode" = chooser ]; then
    openbox --sm-disable > "$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.2
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"
fi
if [ "$mode" = chooser ]; then
    # The framework's own chooser, whatever the machine has: a PATH on which
    # neither desktop chooser is found. The folders holding one give way to
    # one folder of links to what the host's launcher script runs from them
    # (the host runs its own helpers by their full paths), made in a time that
    # does not grow with the number of files those folders hold.
    path=
    links="$work/path"
    mkdir -p "$links"
    for folder in $(echo "$PATH" | tr ':' ' '); do
        if [ -e "$folder/zenity" ] || [ -e "$folder/kdialog" ]; then
            for program in basename cut grep ldd nm sed; do
                if [ -x "$folder/$program" ] && [ ! -e "$links/$program" ]; then
                    ln -s "$folder/$program" "$links/$program"
                fi
            done
            folder=$links
        fi
        case ":$path:" in
            *":$folder:"*) ;;
            *) path="${path:+$path:}$folder" ;;
        esac
    done
    PATH="$path" "$ardour" -n -a "$session" > "$work/host.log" 2>&1 &
else
    "$ardour" -n -a "$session" > "$work/host.log" 2>&1 &
fi
host_pid=$!
plugin_window=
for _ in $(seq 150); do
    plugin_window=$(xdotool search --name '^synth: ' 2>/dev/null | head -n 1 || true)
    [ -n "$plugin_window" ] && break
    kill -0 "$host_pid" 2>/dev/null || { cat "$work/host.log"; fail "the host ended early"; }
    sleep 1
done
[ -n "$plugin_window" ] || { tail -n 30 "$work/host.log"; fail "the host did not open the plug-in's window"; }
viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}
# The host maps its windows after it names them: the main window and the
# plug-in's, with the editor as its innermost window, all on screen.
windows_shown() {
    main_window=$(xdotool search --name ' - Ardour$' 2>/dev/null | head -n 1 || true)
    editor=$(xwininfo -tree -id "$plugin_window" | awk '/^ +0x/ { match($0, /0x/); print RSTART, $1 }' | sort -n | tail -n 1 | cut -d ' ' -f 2)
    [ -n "$main_window" ] && [ -n "$editor" ] && viewable "$main_window" && viewable "$plugin_window" && viewable "$editor"
}
deadline=$(($(date +%s) + 60))
until windows_shown; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the host did not show its main window and the plug-in's with the editor"
    sleep 0.2
done
editor_tree=$(xwininfo -tree -id "$editor" | awk '/^ +0x/ { print $1 } /Window id:/ { print $4 }')

# wait_for <what> <command...>: until the command succeeds, a minute at most,
# the host still running.
wait_for() {
    what=$1
    shift
    deadline=$(($(date +%s) + 60))
    until "$@"; do
        kill -0 "$host_pid" 2>/dev/null || { tail -n 30 "$work/host.log"; fail "the host ended $what"; }
        if [ "$(date +%s)" -ge "$deadline" ]; then
            [ -z "${diagnose:-}" ] || "$diagnose" >&2
            fail "$what took more than a minute"
        fi
        sleep 0.2
    done
}
chooser_shown() {
    chooser=$(xdotool search --onlyvisible --name '^Save current presets$' 2>/dev/null | head -n 1 || true)
    [ -n "$chooser" ]
}
# Gone, not only hidden: the framework has then left its modal state. And
# gone from the screen as the user sees it: the window manager has taken its
# frame away. A frame outlives its unmapped window until the window manager
# catches up, which a busy machine may put off for most of a second, and takes
# the clicks meant for the editor beneath it meanwhile.
chooser_gone() {
    ! xdotool search --name '^Save current presets$' >/dev/null 2>&1 &&
        ! xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -qiw "$(printf '0x%x' "$chooser")"
}
# host_lives <when>: fails with the host's last words when it has ended.
host_lives() {
    kill -0 "$host_pid" 2>/dev/null && return 0
    tail -n 30 "$work/host.log" >&2
    fail "the host ended $1"
}
# Where the click on Save went, for a chooser that never showed: whether
# xdotool sent it, the window under the pointer and the one with the focus,
# and any chooser window of the plug-in's, mapped or not.
window_named() {
    name=$(xprop -id "$1" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME[^=]*= //p')
    echo "$(printf '0x%x' "$1") ${name:-(unnamed)}"
}
where_the_click_went() {
    echo "the click on Save was ${click_sent:-not sent}; the editor is $editor"
    pointer=$(xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^WINDOW=//p')
    echo "the pointer is over window $( [ -n "$pointer" ] && window_named "$pointer" || echo '(none)')"
    focus=$(xdotool getwindowfocus 2>/dev/null || true)
    echo "the focus is in window $( [ -n "$focus" ] && window_named "$focus" || echo '(none)')"
    found=$(xdotool search --name '^Save current presets$' 2>/dev/null || true)
    [ -n "$found" ] || echo "no chooser window exists, mapped or not"
    for w in $found; do
        echo "chooser window $(printf '0x%x' "$w"): $(xwininfo -id "$w" 2>/dev/null | grep 'Map State' | sed 's/^ *//')"
    done
}
# save_click <when>: clicks the editor's Save, noting whether xdotool sent it.
save_click() {
    click_sent="not sent"
    xdotool mousemove --window "$editor" 395 396 click 1 && click_sent=sent || host_lives "$1"
}
if [ "$mode" = chooser ]; then
    for round in $(seq 20); do
        save_click "before round $round"
        diagnose=where_the_click_went
        wait_for "waiting for the file chooser in round $round" chooser_shown
        diagnose=
        # Escape after a click inside, or the window manager's close (Alt+F4).
        if [ $((round % 2)) -eq 0 ]; then
            xdotool windowactivate --sync "$chooser" key alt+F4 || host_lives "in round $round"
        else
            xdotool mousemove --window "$chooser" 300 200 click 1 || host_lives "in round $round"
            xdotool key Escape
        fi
        wait_for "waiting for the file chooser to close in round $round" chooser_gone
    done
    presets="$XDG_CONFIG_HOME/Trelvik/Morvanta/Presets"
    chooser_focused() { [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$chooser" ]; }
    for when in AtOnce ASecondLater; do
        save_click "before $when"
        diagnose=where_the_click_went
        wait_for "waiting for the file chooser ($when)" chooser_shown
        diagnose=
        wait_for "waiting for the file chooser to take the focus ($when)" chooser_focused
        if [ "$when" = ASecondLater ]; then sleep 1; fi
        xdotool type --delay 20 "$when"
        xdotool key Return
        wait_for "waiting for the preset saved as $when" test -f "$presets/$when.vkprst"
        wait_for "waiting for the file chooser to close after $when" chooser_gone
        # The next Save asks for a name again.
        rm -f "$presets"/*.vkprst
    done
    host_lives "after the last round"
    if grep -qi 'X Window System error' "$work/host.log"; then
        grep -i -A3 'X Window System error' "$work/host.log" >&2
        fail "the host reported an X error"
    fi
    echo "the host lived through 20 rounds of the file chooser opened and cancelled (Escape, Alt+F4), with no X error,"
    echo "and saved the preset under names typed with no click into the chooser's name field"
    exit 0
fi

# Mapped top-level windows: id and WM_CLASS.
toplevels() {
    xwininfo -root -children | awk '/^ +0x/ { print $1 }' | while read -r id; do
        if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
            echo "$id $(xprop -id "$id" WM_CLASS 2>/dev/null | sed 's/.*= //')"
        fi
    done
}
# The focus window's id in hex, or "none".
focus() {
    id=$(xdotool getwindowfocus 2>/dev/null || true)
    if [ -n "$id" ]; then printf '0x%x\n' "$id"; else echo none; fi
}
before=$(toplevels)
echo "top-level windows with the editor open:"
echo "$before"
echo "$before" | grep -qvi '"ardour' && fail "a top-level window that is not the host's"

# The oscillator's frequency knob, 20 pixels up.
xdotool mousemove --window "$editor" 25 44 mousedown 1 mousemove --window "$editor" 25 34 \
        mousemove --window "$editor" 25 24 mouseup 1 mousemove --window "$main_window" 5 5

# Saved until the session has the knob's new value: the drag is then done.
frequency_after=$frequency_before
for _ in $(seq 60); do
    xdotool key --window "$main_window" ctrl+s
    sleep 1
    frequency_after=$(saved_value "Layer 1 VCO Frequency")
    [ "$frequency_after" != "$frequency_before" ] && break
done
echo "Layer 1 VCO Frequency: $frequency_before before the drag, $frequency_after after"
[ "$frequency_after" != "$frequency_before" ] || fail "the knob drag did not reach the plug-in"

sleep 1
after=$(toplevels)
if [ "$after" != "$before" ]; then
    echo "top-level windows after the drag:" >&2
    echo "$after" >&2
    fail "the knob drag changed the top-level windows"
fi
# expect_focus_outside_editor <after what>
expect_focus_outside_editor() {
    focused=$(focus)
    echo "X focus $1: $focused (editor $editor, plug-in window $plugin_window)"
    for id in $editor_tree; do
        [ "$focused" = "$id" ] && fail "$1, the X focus is on the plug-in's editor ($focused)"
    done
    return 0
}
expect_focus_outside_editor "after the drag"
echo "the knob drag in Ardour left no window of the plug-in's and the keyboard with the host"

# The host's transport as its editor saves it: the playhead's sample.
saved_playhead() {
    xdotool key --window "$main_window" ctrl+s
    sleep 1
    # A loaded machine may still be writing the file: read until it is whole.
    python3 - "$work/session/instant.xml" <<'EOF'
import sys, time, xml.etree.ElementTree as ET
for _ in range(600):
    try:
        print(next(ET.parse(sys.argv[1]).getroot().iter("Editor")).get("playhead"))
        break
    except (ET.ParseError, OSError, StopIteration):
        time.sleep(0.1)
EOF
}
# space_rolls_transport <where the pointer is>: Space, pressed as a user
# presses it, starts the transport (the playhead leaves where it stood), and
# pressed again stops it (two saves find the playhead in one place).
space_rolls_transport() {
    start=$(saved_playhead)
    xdotool key space
    now=$start
    deadline=$(($(date +%s) + 60))
    while [ "$now" = "$start" ] && [ "$(date +%s)" -lt "$deadline" ]; do
        now=$(saved_playhead)
    done
    [ "$now" != "$start" ] || fail "Space $1 did not reach the host: its playhead stayed at $start"
    echo "Space $1 started the host's transport: its playhead left $start for $now"
    xdotool key space
    last=
    deadline=$(($(date +%s) + 60))
    while [ "$now" != "$last" ] && [ "$(date +%s)" -lt "$deadline" ]; do
        last=$now
        now=$(saved_playhead)
    done
    [ "$now" = "$last" ] || fail "Space $1 did not stop the host's transport again"
}

# The plug-in's window holds the keyboard, the pointer rests over the editor.
xdotool windowfocus --sync "$plugin_window"
xdotool mousemove --window "$editor" 560 200
space_rolls_transport "with the pointer over the editor"

# The colours the editor shows in an area (x y width height), read from the X server.
shown() {
    python3 - "$editor" "$@" <<'EOF'
import ctypes, sys
class XImage(ctypes.Structure):
    _fields_ = [(n, ctypes.c_int) for n in ("width", "height", "xoffset", "format")] + [("data", ctypes.c_void_p)] + [
        (n, ctypes.c_int) for n in ("byte_order", "bitmap_unit", "bitmap_bit_order", "bitmap_pad", "depth",
                                     "bytes_per_line", "bits_per_pixel")]
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
display = x11.XOpenDisplay(None)
x, y, w, h = (int(a) for a in sys.argv[2:6])
image = x11.XGetImage(display, int(sys.argv[1], 0), x, y, w, h, 0xFFFFFFFF, 2).contents  # ZPixmap
row = image.bytes_per_line
data = ctypes.string_at(image.data, row * h)
# Four bytes a pixel, blue first.
print(" ".join(data[r * row + 4 * c:r * row + 4 * c + 3][::-1].hex() for r in range(h) for c in range(w)))
EOF
}
# click_until_shown <x> <y> <what it brings up> <area>: a click in the editor,
# then a wait until the area changes: the next click aims at what this one
# brings up, which a busy machine shows late.
click_until_shown() {
    click_x=$1 click_y=$2 outcome=$3
    shift 3
    was=$(shown "$@") || fail "the editor's pixels could not be read"
    xdotool mousemove --window "$editor" "$click_x" "$click_y" click 1
    deadline=$(($(date +%s) + 60))
    while :; do
        now=$(shown "$@") || fail "the editor's pixels could not be read"
        [ "$now" != "$was" ] && break
        [ "$(date +%s)" -lt "$deadline" ] || fail "no $outcome showed within a minute"
        sleep 0.2
    done
}

# The matrix view, a new row ("+") and a click on an empty spot of that row,
# which lights it; then the pointer over the host's main window.
click_until_shown 694 396 "matrix view" 20 18 20 20
click_until_shown 29 27 "new matrix row" 180 75 140 16
click_until_shown 100 97 "selected matrix row" 100 97 1 1
xdotool mousemove --window "$main_window" 400 300
expect_focus_outside_editor "after a click on a matrix row"
space_rolls_transport "over the host's main window after a click on a matrix row"
echo "Space reached the host over the editor and after a click on a matrix row"
