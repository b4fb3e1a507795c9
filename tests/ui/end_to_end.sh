#!/usr/bin/env bash
# Starts the built program on the simulated chip under its own Xvfb, finds its window, clicks
# Open, drives GPIOL bit 0 and sees the level come back on GPIOH bit 0 through the default
# scenario's loopback, then ends the program with Esc and expects exit status 0.
# Usage: end_to_end.sh PINVANE
set -euo pipefail
program=$1
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display: Xvfb picks it and writes its number to the pipe.
exec 3> >(cat >"$work/display")
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work

"$program" --simulate >"$work/app.log" 2>&1 &
app_pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pinvane$' | head -1) || true
[ -n "$wid" ] || { echo "no window titled Pinvane"; cat "$work/app.log"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$wid")"  # WIDTH, HEIGHT

# Window coordinates of a control from its dialog-unit rectangle (the window is 170 x 199).
at() { echo $(( ($1 * WIDTH + 85) / 170 )) $(( ($2 * HEIGHT + 99) / 199 )); }
click() { xdotool mousemove --window "$wid" $(at "$1" "$2") click 1; sleep 0.3; }
# A picture of a control's rectangle.
shot() {
  local x y w h
  read -r x y < <(at "$1" "$2"); read -r w h < <(at "$3" "$4")
  import -window "$wid" -crop "${w}x${h}+${x}+${y}" +repage "$work/$5.png"
}
differs() {
  local pixels
  pixels=$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1) || true
  [[ "$pixels" =~ ^[0-9]+$ ]] || { echo "cannot compare $1 and $2: $pixels"; exit 1; }
  [ "$pixels" != 0 ]
}

click 39 27  # Open(&O): 15, 20, 48 x 14
sleep 0.5
grep -q "using the sim driver" "$work/app.log" || { echo "not on the simulated chip"; cat "$work/app.log"; exit 1; }

click 40 100  # GPIOL Dir Bit0 (36, 96): an output
sleep 0.5
shot 139 96 16 8 high-before   # GPIOH Data Bit0
shot 60 96 16 8 low-before     # GPIOL Data Bit0
sleep 0.3
shot 139 96 16 8 high-still
differs high-before high-still && { echo "GPIOH Data Bit0 changes by itself"; exit 1; }
click 64 100  # GPIOL Data Bit0: drive the other level
sleep 0.5
shot 139 96 16 8 high-after
shot 60 96 16 8 low-after
differs low-before low-after || { echo "GPIOL Data Bit0 did not change"; exit 1; }
differs high-before high-after || { echo "GPIOH Data Bit0 did not follow through the loopback"; exit 1; }
# And back: the loopback follows the other way too.
click 64 100
sleep 0.5
shot 139 96 16 8 high-again
differs high-after high-again || { echo "GPIOH Data Bit0 did not follow back"; exit 1; }

xdotool windowfocus --sync "$wid"
xdotool key Escape
status=0
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$work/app.log"; exit 1; }
echo "window opened, pins went round the loopback, Esc ended the program"
