#!/usr/bin/env bash
# Starts the built program on the simulated chip under its own Xvfb, finds its window, clicks
# Open, drives GPIOL bit 0 and sees the level come back on GPIOH bit 0 through the default
# scenario's loopback, then ends the program with Esc and expects exit status 0. Then a copy
# named Pinvane.bin on a chip that refuses to open: Alt+O shows the failure in a message box
# captioned with the copy's name, "Pinvane"; Enter answers it and Esc ends the program. Both
# ends, Esc, SIGTERM, SIGHUP and the X server going away, leave a complete recording of the
# cycle that ran.
# Usage: end_to_end.sh PINVANE
set -euo pipefail
program=$1
for tool in Xvfb xdotool xprop import compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
app_pid=
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb "$work"

# start NAME PROGRAM ARGS...: starts the program and waits for its main window, in $wid.
start() {
  local name=$1
  shift
  "$@" >"$work/$name.log" 2>&1 &
  app_pid=$!
  log=$work/$name.log
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Pinvane$' | head -1) || true
  [ -n "$wid" ] || { echo "$name: no window titled Pinvane"; cat "$log"; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$wid")"  # WIDTH, HEIGHT
}
# finish NAME: Esc to the main window; the program must end with status 0.
finish() {
  local status=0
  xdotool windowfocus --sync "$wid"
  xdotool key Escape
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || { echo "$1: exit status $status"; cat "$log"; exit 1; }
}

start loopback "$program" --simulate --record="$work/esc.vcd"

source "$(dirname "$0")/dialog-units.sh"
source "$(dirname "$0")/../support/pictures.sh"

grep -q "using the sim driver" "$log" || { echo "not on the simulated chip"; cat "$log"; exit 1; }
shot 15 20 48 14 open-before
click 39 27  # Open(&O): 15, 20, 48 x 14
changes 15 20 48 14 open-before open-after || { echo "Open did not turn disabled"; cat "$log"; exit 1; }

shot 36 96 16 8 dir-before
click 40 100  # GPIOL Dir Bit0 (36, 96): an output
changes 36 96 16 8 dir-before dir-after || { echo "GPIOL Dir Bit0 did not turn"; exit 1; }
settles 139 96 16 8 high-before || { echo "GPIOH Data Bit0 does not settle"; exit 1; }  # GPIOH Data Bit0
shot 60 96 16 8 low-before     # GPIOL Data Bit0
click 64 100  # GPIOL Data Bit0: drive the other level
changes 60 96 16 8 low-before low-after || { echo "GPIOL Data Bit0 did not change"; exit 1; }
changes 139 96 16 8 high-before high-after || { echo "GPIOH Data Bit0 did not follow through the loopback"; exit 1; }
# And back: the loopback follows the other way too.
click 64 100
changes 139 96 16 8 high-after high-again || { echo "GPIOH Data Bit0 did not follow back"; exit 1; }

finish loopback

# recorded NAME: the recording holds one Open, ended, and a closing time after it.
recorded() {
  local file=$work/$1.vcd
  grep -q '^\$enddefinitions \$end$' "$file" || { echo "$1: no VCD header"; exit 1; }
  # open starts at 1 with the first cycle's values and goes to 0 at the Close.
  [ "$(grep '^[01]!$' "$file" | tr '\n' ' ')" = '1! 0! ' ] || { echo "$1: not one Open: $(grep '^[01]!$' "$file" | tr '\n' ' ')"; exit 1; }
  [ "$(grep '^[01]!$' "$file" | tail -1)" = '0!' ] || { echo "$1: the Open was not ended"; exit 1; }
  [[ "$(tail -1 "$file")" =~ ^#[0-9]+$ ]] || { echo "$1: no closing time: $(tail -1 "$file")"; exit 1; }
  if command -v sigrok-cli >/dev/null; then
    sigrok-cli -I vcd -i "$file" -O vcd >/dev/null || { echo "$1: sigrok cannot read it"; exit 1; }
  fi
}
recorded esc

# opened NAME: Alt+O, then waits until the recording shows the Open.
opened() {
  xdotool windowfocus --sync "$wid"
  xdotool key alt+o
  for _ in $(seq 600); do grep -q '^1!$' "$work/$1.vcd" 2>/dev/null && break; sleep 0.1; done
  grep -q '^1!$' "$work/$1.vcd" || { echo "$1: Alt+O opened nothing"; cat "$log"; exit 1; }
  sleep 0.3  # a few cycles
}
# ended WANT WHAT: the program ends by itself with status WANT.
ended() {
  local status=0
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq "$1" ] || { echo "$2: exit status $status"; cat "$log"; exit 1; }
}

# SIGTERM, and SIGHUP (a closed terminal, a dropped ssh session), while the cycle runs: the
# program ends as by Esc.
for signal in TERM HUP; do
  start "$signal" "$program" --simulate --record="$work/$signal.vcd"
  opened "$signal"
  kill -"$signal" "$app_pid"
  ended 0 "SIG$signal"
  recorded "$signal"
done

# The message box's caption is the executable's name without its extension.
cp "$program" "$work/Pinvane.bin"
cat >"$work/refuses.toml" <<'TOML'
[[device]]
chip = "FT232H"
description = "Refusing FT232H"

[[device.fail]]
call = "FT_OpenEx"
status = "FT_DEVICE_NOT_FOUND"
TOML
start refusing "$work/Pinvane.bin" --simulate="$work/refuses.toml"
xdotool windowfocus --sync "$wid"
xdotool key alt+o
# others: the program's visible windows other than its main window. A window that goes away
# while xdotool looks at it makes xdotool fail (BadWindow): that answer tells nothing, ask again.
others() {
  local found
  for _ in $(seq 50); do
    found=$(xdotool search --onlyvisible --pid "$app_pid" 2>"$work/others.err") || true
    grep -q 'X Error' "$work/others.err" || break
  done
  printf '%s\n' "$found" | grep -vx -e "$wid" -e ''
}
box=
for _ in $(seq 600); do
  box=$(others | head -1) || true
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || { echo "Alt+O showed no message box"; cat "$log"; exit 1; }
caption=$(xdotool getwindowname "$box")
[ "$caption" = Pinvane ] || { echo "the message box is captioned '$caption', not 'Pinvane'"; exit 1; }
# The box belongs to the main window.
xprop -id "$box" WM_TRANSIENT_FOR | grep -q "$(printf '0x%x' "$wid")" ||
  { echo "the message box is not owned by the main window: $(xprop -id "$box" WM_TRANSIENT_FOR)"; exit 1; }
xdotool windowfocus --sync "$box"
xdotool key Return
for _ in $(seq 600); do
  others >/dev/null || break
  sleep 0.1
done
others >/dev/null && { echo "Enter did not answer the message box"; exit 1; }
finish refusing

# The X server going away under the cycle: Qt's xcb plugin ends the program with exit(1) ("The
# X11 connection broke"), and the recording is finished on the way out all the same.
start xgone "$program" --simulate --record="$work/xgone.vcd"
opened xgone
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
ended 1 "the X server's end"
grep -q "X11 connection broke" "$log" || { echo "the X server's end was not the broken connection"; cat "$log"; exit 1; }
recorded xgone

echo "window opened, pins went round the loopback, Esc, SIGTERM, SIGHUP and the X server's end ended the program with its recording complete; the renamed copy's failure showed under its caption"
