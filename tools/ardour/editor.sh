#!/usr/bin/env bash
# A check of Tamso's editor in a real host (not part of CI): Ardour 7's window on a virtual X
# display opens the editor of Tamso on a track, and the editor is worked with the mouse and the
# keyboard the way a person would: Bypass, a knob drag, the settings menu's About by a click and
# its Latency Notification, Language and Zoom, a typed value, a typed value and the Key menu left
# by a click into Ardour's mixer, Ardour's generic controls, hiding and showing the window, saving
# and quitting. What Ardour kept is read back from the saved session, which is then opened in
# Ardour's window again (the editor's zoom, menu language and latency must come back). All of it
# runs twice: without a window manager, then under openbox, which focuses the window clicked as
# most desktops do. Screenshots go to the folder given (default ./ardour-editor-shots), a
# subfolder for each pass. Needs the Debian packages ardour, jackd2, xvfb, x11-apps, x11-utils,
# xdotool and openbox, and the bundle in ~/.vst3 (scripts/build.sh puts it there) or the one
# TAMSO_BUNDLE names. Ardour's settings for the run live in a temporary folder, so the user's own
# are left alone; TAMSO_X_DISPLAY picks the virtual display's number (default: the first free
# one).
#
# The clicks are at places in Ardour 7.3's mixer and in the editor; another Ardour version or
# theme may put its strip elsewhere.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$(mkdir -p "${1:-ardour-editor-shots}" && cd "${1:-ardour-editor-shots}" && pwd)"
bundle="$(cd "${TAMSO_BUNDLE:-$HOME/.vst3/Tamso.vst3}" && pwd)"
work="$(mktemp -d)"
# Ardour runs with a home of its own in which ~/.vst3 holds only the bundle under test, and on a
# JACK server of its own, so that another check running at the same time is left alone.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export JACK_DEFAULT_SERVER="tamso-editor-$$"
export LD_LIBRARY_PATH=/usr/lib/ardour7
mkdir -p "$HOME/.vst3"
ln -s "$bundle" "$HOME/.vst3/Tamso.vst3"
xvfb="" jack="" ardour="" wm=""
cleanup ()
{
	for p in $ardour $wm $jack $xvfb; do kill "$p" 2>/dev/null || true; done
	wait 2>/dev/null || true
	rm -rf "$work"
}
trap cleanup EXIT
failed=0
note () { printf '%s\n' "$*"; }
fail () { printf 'FAIL %s\n' "$*"; failed=1; }

# --- screen helpers -----------------------------------------------------------------------------
dump () { xwd -root -silent > "$work/screen.xwd"; }
shot () # name [x y width height]
{
	dump
	python3 "$here/xwd2png.py" "$work/screen.xwd" "$shots/$1.png" "${@:2}"
}
pixel () { python3 "$here/xwd2png.py" "$work/screen.xwd" --pixel "$1" "$2"; }
is_green () { local r g b; read -r r g b <<< "$(pixel "$1" "$2")"; [ $((g - r)) -gt 80 ]; }
click () { xdotool mousemove "$1" "$2" click "${3:-1}"; sleep "${4:-1}"; }
# Away from the strip afterwards, so that no tooltip covers the screenshots.
double_click () { xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1 mousemove 1000 900; sleep 2; }
# Places in Ardour's main window, whose contents a window manager's frame moves by ox, oy.
ox=0 oy=0
mclick () { click $(($1 + ox)) $(($2 + oy)) "${3:-1}" "${4:-1}"; }
ardour_ticks () { awk '{print $14 + $15}' "/proc/$ardour/stat"; }
wait_window () # name pattern, seconds -> window id of the first visible match
{
	local end=$((SECONDS + $2)) id
	while [ $SECONDS -lt $end ]; do
		id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)"
		[ -n "$id" ] && { echo "$id"; return 0; }
		sleep 0.5
	done
	return 1
}
mapped () { xwininfo -id "$1" | grep -q IsViewable; }
# The editor's own window inside Ardour's plug-in window: its absolute place and its size.
editor_geometry ()
{
	xwininfo -tree -id "$1" | awk '$0 ~ /\+[0-9-]+\+[0-9-]+ +\+[0-9-]+\+[0-9-]+$/ && $0 !~ / 1x1\+/ {
		split ($NF, a, "+"); split ($(NF - 1), g, "+"); print a[2], a[3], g[1]; exit }'
}
# Ardour's whole plug-in window (its tool bar and the editor): x y width height.
window_box ()
{
	xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
		/Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}
eclick () { click $((ex + $1)) $((ey + $2)) "${3:-1}"; } # a click in editor coordinates
crop () # file x y width height: a part of the last dump
{
	python3 "$here/xwd2png.py" "$work/screen.xwd" "$1" "${@:2}"
}
# Ardour's latency button at the left of the plug-in window's tool bar, as a picture.
latency_picture () { dump; read -r wx wy _ _ <<< "$(window_box "$plug")"; crop "$work/$1.png" "$wx" "$wy" 80 34; }
# The settings menu, opened by a right click on a free spot and worked with the keys: entry
# $1 of the main menu (0 "Factory Presets" .. 7 "Cyclic Clear Caches"), then $2 steps down (up
# when negative) from the item its submenu marks, and Return.
setting ()
{
	eclick 250 20 3
	xdotool key --delay 150 $(printf 'Down %.0s' $(seq 0 "$1")) Right
	[ "$2" -gt 0 ] && xdotool key --delay 150 $(printf 'Down %.0s' $(seq 1 "$2"))
	[ "$2" -lt 0 ] && xdotool key --delay 150 $(printf 'Up %.0s' $(seq 1 $((-$2))))
	xdotool key Return
	sleep 1.5
}

# --- the host ------------------------------------------------------------------------------------
# Xvfb writes the number of the display it took once that accepts connections. A display that
# is taken makes it exit, and the script stops there rather than drive another server.
xvfb_display=()
[ -n "${TAMSO_X_DISPLAY:-}" ] && xvfb_display=(":$TAMSO_X_DISPLAY")
Xvfb "${xvfb_display[@]}" -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3> "$work/display" > "$out/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null && break; sleep 0.2; done
display="$(tr -cd 0-9 < "$work/display")"
if [ -z "$display" ] || ! kill -0 "$xvfb" 2>/dev/null; then
	echo "Xvfb did not start a display (its log: $out/xvfb.log)" >&2
	exit 1
fi
export DISPLAY=":$display"
jackd -d dummy -r 48000 -p 512 -C 2 -P 2 > "$out/jackd.log" 2>&1 &
jack=$!
sleep 2

# Ardour starts on the running JACK server without asking, without its first-run wizard and its
# warning about the memory-lock limit, filling the screen.
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$XDG_DATA_HOME"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat > "$XDG_CONFIG_HOME/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="48000" buffer-size="512" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
cat > "$XDG_CONFIG_HOME/ardour7/instant.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <no-memory-warning/>
  <Main x="0" y="0" w="1600" h="1000"/>
</instant>
EOF

/usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Tamso.vst3" > "$out/scan.log" 2>&1

start_ardour () # log name
{
	/usr/bin/ardour -n -a "$session/tamso.ardour" > "$shots/$1.log" 2>&1 &
	ardour=$!
	main="$(wait_window '^tamso - Ardour' 90)" || { shot "00-$1"; fail "Ardour's session window did not appear"; exit 1; }
	sleep 3
	xdotool windowmove "$main" 0 0 windowsize "$main" 1600 1000
	sleep 2
	read -r ox oy _ _ <<< "$(window_box "$main")"
	mclick 1578 72 # "Mix": the mixer, the track's strip at the left
}
strip_tamso=(368 274) # Tamso's entry in the strip's processor box
strip_led=(339 273)   # its LED, green while the processor is active
strip_double_click () { double_click $((strip_tamso[0] + ox)) $((strip_tamso[1] + oy)); }
strip_active () { is_green $((strip_led[0] + ox)) $((strip_led[1] + oy)); }
open_editor () # screenshot name [seconds to wait for a window Ardour opens by itself]
{
	if ! plug="$(wait_window '^Tamso: ' "${2:-0}")"; then
		strip_double_click
		plug="$(wait_window '^Tamso: ' 20)" || { shot "$1"; fail "the plug-in window did not open"; exit 1; }
	fi
	xdotool windowmove "$plug" 600 150
	sleep 1.5
	read -r ex ey size <<< "$(editor_geometry "$plug")"
}
quit_ardour () # screenshot name if it does not quit
{
	mclick 29 12; mclick 39 494 1 # Session > Quit
	local rc=0
	for _ in $(seq 60); do kill -0 "$ardour" 2>/dev/null || break; sleep 0.5; done
	if kill -0 "$ardour" 2>/dev/null; then shot "$1"; fail "Ardour did not quit"; else wait "$ardour" || rc=$?; fi
	ardour=""
	note "Ardour exit status: $rc"
	[ "$rc" = 0 ] || fail "Ardour ended with status $rc"
}

# The transport's clock as a picture; space over the editor must start and stop the transport.
clock () { dump; python3 "$here/xwd2png.py" "$work/screen.xwd" "$work/clock-$1.png" $((660 + ox)) $((30 + oy)) 160 30; }
space_rolls () # what for
{
	xdotool mousemove $((ex + 100)) $((ey + 300))
	clock before; xdotool key space; sleep 2; clock after; xdotool key space; sleep 1
	if cmp -s "$work/clock-before.png" "$work/clock-after.png"; then
		fail "space over the editor after $1 did not reach Ardour"
	else
		note "ok   space over the editor after $1: Ardour's transport rolled"
	fi
}
sample () # x y ...: the pixels at these editor pixels, as one line
{
	dump
	while [ $# -ge 2 ]; do pixel $((ex + $1)) $((ey + $2)); shift 2; done | tr '\n' ' '
}
near () # sample sample: every value within 8
{
	local -a a=($1) b=($2)
	local i d
	for ((i = 0; i < ${#a[@]}; ++i)); do d=$((a[i] - b[i])); [ ${d#-} -le 8 ] || return 1; done
}

# The window manager of a pass: none, or openbox (it owns the screen once the root window names
# its check window).
start_openbox ()
{
	openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml > "$shots/openbox.log" 2>&1 &
	wm=$!
	for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.2; done
	xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || { fail "openbox did not start"; exit 1; }
	sleep 1
}
stop_openbox ()
{
	if [ -n "$wm" ]; then
		kill "$wm"
		wait "$wm" 2>/dev/null || true
		wm=""
	fi
}

run_pass () # plain or openbox
{
desktop=$1
shots="$out/$desktop"
session="$work/session-$desktop"
mkdir -p "$shots"
note "--- $desktop"
if [ "$desktop" = openbox ]; then start_openbox; fi
TAMSO_ARDOUR_SESSION="$session" timeout 120 ardour7-lua "$here/session.lua" 2>&1 | grep -E "^(ok|FAIL)"

start_ardour ardour
shot 01-mixer

# --- the editor ----------------------------------------------------------------------------------
open_editor 02-editor
note "editor open: ${size} at ${ex},${ey}"
[ "$size" = 520x310 ] || fail "editor size ${size}, expected 520x310"
shot 02-editor
strip_active || fail "Tamso's processor is not active at the start"

eclick 197 49 # Bypass
shot 03-bypass
if strip_active; then fail "Ardour did not see Bypass"; else note "ok   Bypass: Ardour shows the processor bypassed"; fi
eclick 197 49
dump
strip_active && note "ok   Bypass again: Ardour shows the processor active" || fail "Ardour did not see Bypass off"

# Control's knob dragged 60 pixels up.
xdotool mousemove $((ex + 143)) $((ey + 116)) mousedown 1
for d in 10 20 30 40 50 60; do sleep 0.08; xdotool mousemove $((ex + 143)) $((ey + 116 - d)); done
sleep 0.2
xdotool mouseup 1
sleep 1
shot 04-knob-drag $(window_box "$plug")

# The settings menu on a free spot.
eclick 250 20 3
shot 05-settings-menu $(window_box "$plug")
xdotool key Escape
sleep 0.5

# "About", the menu's last entry, chosen by a click: the about view shows, and its closing corner
# hides it. Beneath the entry lies the Track Mode list, which must not open.
about_points=(60 100 200 200 300 230 400 260) # editor pixels that the about view and that list cover
before="$(sample "${about_points[@]}")"
eclick 250 20 3
eclick 290 195
shown="$(sample "${about_points[@]}")"
shot 05a-about $(window_box "$plug")
eclick 505 10
after="$(sample "${about_points[@]}")"
if near "$before" "$shown"; then
	fail "About chosen by a click did not show the about view"
elif near "$before" "$after"; then
	note "ok   About chosen by a click: the about view showed, and closed"
else
	shot 05b-after-about $(window_box "$plug")
	fail "the editor does not look as before after the about view closed"
fi

# Latency Notification > On: Ardour's latency button shows the plug-in's latency instead of 0.
latency_picture latency-off
setting 6 1
latency_picture latency-on
shot 05-latency-on $(window_box "$plug")
if cmp -s "$work/latency-off.png" "$work/latency-on.png"; then
	fail "Ardour shows no latency after Latency Notification On"
else
	note "ok   Latency Notification On: Ardour shows the plug-in's latency"
fi

# Language > Japanese, then Zoom > 150 %: Ardour resizes its window to fit.
setting 1 1
setting 3 2
read -r ex ey size <<< "$(editor_geometry "$plug")"
note "editor at 150 %: ${size}"
[ "$size" = 780x465 ] || fail "editor size at 150 % ${size}, expected 780x465"
shot 06-zoom-150
# The menu in Japanese, as a picture to compare with the reloaded session's.
eclick 250 20 3
dump
crop "$work/menu-japanese.png" $((ex + 252)) $((ey + 22)) 350 276 # inside the menu
shot 06-menu-japanese $(window_box "$plug")
xdotool key Escape
sleep 0.5

# A value typed into Control's text field.
eclick 216 232
xdotool type --delay 100 "42"
xdotool key Return
sleep 1
shot 07-typed-42 $(window_box "$plug")

# With the edit over, keys go to Ardour again, even with the pointer over the editor: space
# starts and stops the transport (its clock moves).
space_rolls "the edit"

# A value typed into Control's field and left without Return by a click into Ardour's mixer
# (an empty spot of its side pane): the click commits it and gives the keys back to Ardour.
eclick 216 232
xdotool type --delay 100 "37"
sleep 0.5
mclick 140 250
shot 07b-typed-37-then-mixer $(window_box "$plug")
space_rolls "a click into the mixer"

# The Key menu, open when the user clicks into the mixer, closes without a choice: where it was,
# the editor looks as before (up to the rounding of a partial redraw).
menu_points=(330 200 420 300 360 420) # editor pixels the menu covers at 150 %
xdotool mousemove 1000 900; sleep 1.5
before="$(sample "${menu_points[@]}")"
eclick 381 156
open="$(sample "${menu_points[@]}")"
shot 07c-key-menu $(window_box "$plug")
mclick 140 250
after="$(sample "${menu_points[@]}")"
if near "$before" "$open"; then
	fail "the Key menu did not open"
elif near "$before" "$after"; then
	note "ok   the Key menu closed without a choice after a click into the mixer"
else
	shot 07d-key-menu-after $(window_box "$plug")
	fail "the Key menu is still shown after a click into the mixer"
fi

# Ardour's generic controls (the editor view is removed), then the editor again (a new view).
# They are chosen in the processor's context menu ("Edit with generic controls...", under the
# pointer): Alt with a double click, the other way, is a window manager's move on most desktops.
mclick "${strip_tamso[@]}" 3
mclick $((strip_tamso[0] + 99)) $((strip_tamso[1] + 45))
xdotool mousemove 1000 900
sleep 2
shot 08-generic-controls $(window_box "$(wait_window '^Tamso: ' 10)")
strip_double_click
plug="$(wait_window '^Tamso: ' 20)" || { fail "the editor did not come back"; exit 1; }
read -r ex ey size <<< "$(editor_geometry "$plug")"
note "editor reopened: ${size}"
shot 09-reopened

# Shown and hidden through the strip; the process's processor time with the editor shown and hidden.
t0=$(ardour_ticks); sleep 10; shown=$(($(ardour_ticks) - t0))
strip_double_click
mapped "$plug" && fail "the plug-in window did not hide"
t0=$(ardour_ticks); sleep 10; hidden=$(($(ardour_ticks) - t0))
note "Ardour's processor time: ${shown}0 ms per 10 s with the editor shown, ${hidden}0 ms hidden"
strip_double_click
mapped "$plug" || fail "the plug-in window did not show again"
shot 10-shown-again

# Session > Save, then Session > Quit with the editor open.
mclick 29 12; mclick 41 113 2
quit_ardour 11-quit
if grep -E -i "segmentation|aborted|terminate called|sigsegv|crash" "$shots/ardour.log"; then fail "Ardour's log shows a crash"; fi

# --- the saved session, loaded again --------------------------------------------------------------
# What Ardour saved of the plug-in is the processor's state (Ardour keeps no controller state):
# the menu's settings must be in it.
saved="$(python3 "$here/savedstate.py" "$session/tamso.ardour")" || fail "no state of Tamso in the saved session"
note "saved state: $saved"
[ "$saved" = "Language 1, Zoom 2, Latency Notification 1" ] ||
	fail "the saved state lost a setting (expected Language 1, Zoom 2, Latency Notification 1)"
TAMSO_ARDOUR_SESSION="$session" timeout 120 ardour7-lua "$here/reload.lua" 2>&1 | grep -E "^(saved|FAIL)" |
	tee "$work/reload.txt"
grep -q "latency 0 samples" "$work/reload.txt" && fail "Ardour sees no latency of Tamso in the saved session"
# The value typed before the click into the mixer is the one saved.
grep -q "Control 37.00" "$work/reload.txt" || fail "the saved session does not have Control at 37"

# Ardour's window on the saved session: the editor opens at 150 % with its menu in Japanese, and
# Ardour shows the latency again.
start_ardour ardour-reload
shot 12-reloaded-mixer
open_editor 13-reloaded-editor 10 # Ardour shows again what was open when the session was saved
note "editor after the reload: ${size}"
[ "$size" = 780x465 ] && note "ok   Zoom 150 % survived the reload" || fail "editor size after the reload ${size}, expected 780x465"
shot 13-reloaded-editor
latency_picture latency-reloaded
if cmp -s "$work/latency-on.png" "$work/latency-reloaded.png"; then
	note "ok   Latency Notification survived the reload: Ardour shows the same latency"
else
	fail "Ardour shows another latency after the reload"
fi
eclick 250 20 3
dump
crop "$work/menu-reloaded.png" $((ex + 252)) $((ey + 22)) 350 276
shot 14-reloaded-menu $(window_box "$plug")
xdotool key Escape
if cmp -s "$work/menu-japanese.png" "$work/menu-reloaded.png"; then
	note "ok   Language survived the reload: the settings menu is in Japanese"
else
	cp "$work/menu-japanese.png" "$work/menu-reloaded.png" "$shots/"
	fail "the settings menu after the reload differs from the Japanese one (both pictures in $shots)"
fi
# Latency Notification > Off in the loaded session: Ardour shows no latency again.
setting 6 -1
latency_picture latency-off-again
shot 15-latency-off $(window_box "$plug")
if cmp -s "$work/latency-off.png" "$work/latency-off-again.png"; then
	note "ok   Latency Notification Off after the reload: Ardour shows no latency"
else
	fail "Ardour still shows a latency after Latency Notification Off"
fi
quit_ardour 16-quit
if grep -E -i "segmentation|aborted|terminate called|sigsegv|crash" "$shots/ardour-reload.log"; then fail "Ardour's log shows a crash"; fi

stop_openbox
}

run_pass plain
run_pass openbox
note "screenshots in $out"
exit $failed
