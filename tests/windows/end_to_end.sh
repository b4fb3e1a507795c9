#!/usr/bin/env bash
# The installed Windows program under wine, driven from outside with xdotool on the X server in
# DISPLAY: on the simulated chip, and over the stand-in FTD2XX.dll in the prefix's system
# directory, bound by ordinal (Open, the pin cycle, Close); the system menu's separator and About
# item, chosen from the keyboard through the real menu; F1; Esc; a sync fault's message box
# captioned with the executable's name; the icon and version resources read back from the .exe.
# Pictures go to $PINVANE_SHOTS when it is set.
# Usage: end_to_end.sh INSTALLED_BIN STANDIN_DLL SYSTEM32
set -euo pipefail
bin=$1
standin=$2
system32=$3
exe=$bin/Pinvane.exe
here=$(cd "$(dirname "$0")" && pwd)
# The program runs in the language it is given; the tools here in one the system has.
program_lang=${LANG:-C.UTF-8}
export LANG=C.UTF-8
work=$(mktemp -d)
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -f "$system32/FTD2XX.dll"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -n "${log:-}" ] && [ -f "$log" ] && cat "$log" >&2; exit 1; }

# The icon group and the Japanese version block, read back from the executable by two readers.
"$here/../install/check_rc.sh" x86_64-w64-mingw32-windres "$here/../../res" "$exe" >/dev/null ||
  fail "resources of Pinvane.exe"
wrestool -l "$exe" >"$work/resources"
grep -q -- '--type=14 --name=128 --language=1041 ' "$work/resources" || fail "no icon group 128: $(cat "$work/resources")"
grep -q -- '--type=16 --name=1 --language=1041 ' "$work/resources" || fail "no version block: $(cat "$work/resources")"

# start NAME ARGS...: starts the program and waits for its main window, in $wid.
start() {
  local name=$1
  shift
  log=$work/$name.log
  (cd "$bin" && LANG=$program_lang exec wine "$@") >"$log" 2>&1 &
  app_pid=$!
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Pinvane$' | head -1) || true
  [ -n "$wid" ] || fail "$name: no window titled Pinvane"
  eval "$(xdotool getwindowgeometry --shell "$wid")"  # WIDTH, HEIGHT
}
# finish NAME: Esc to the main window; the program must end with status 0.
finish() {
  local status=0
  focus "$wid"
  xdotool key Escape
  for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || fail "$1: exit status $status"
}
# Without a window manager keys can reach a second window late: focus it and move the pointer.
focus() { timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; xdotool mousemove --window "$1" 1 1; }

# Wine draws the frame itself (no window manager): the client area starts below its caption.
frame_left=3
frame_top=22
# Window coordinates of a control from its dialog-unit rectangle (the client area is 170 x 199).
at() {
  local cw=$((WIDTH - 2 * frame_left)) ch=$((HEIGHT - frame_top - frame_left))
  echo $(( frame_left + ($1 * cw + 85) / 170 )) $(( frame_top + ($2 * ch + 99) / 199 ))
}
click() { xdotool mousemove --window "$wid" $(at "$1" "$2") click 1 mousemove --window "$wid" 1 1; }
shot() {  # shot X Y W H NAME: a picture of a control's rectangle
  local x y w h
  read -r x y < <(at "$1" "$2")
  read -r w h < <(at "$3" "$4")
  w=$((w - frame_left)) h=$((h - frame_top))
  import -window "$wid" -crop "${w}x${h}+${x}+${y}" +repage "$work/$5.png"
}
change_tries=200  # wine repaints late: about 20 s
source "$here/../support/pictures.sh"
# window TITLE: waits for a visible window of that title other than the main one, in $box.
# (xdotool's search does not match the Japanese of a title wine sets: it compares the names.)
window() {
  local w
  box=
  for _ in $(seq 200); do
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx "$wid"); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && { box=$w; return 0; }
    done
    sleep 0.1
  done
  fail "no window titled '$1'"
}
# gone WINDOW: waits until it is no longer visible. A window that goes away while xdotool looks at
# it makes xdotool fail (BadWindow): that answer tells nothing, ask again.
gone() {
  local shown
  for _ in $(seq 200); do
    shown=$(xdotool search --onlyvisible --name '.' 2>"$work/gone.err") || true
    if ! grep -q 'X Error' "$work/gone.err"; then
      grep -qx "$1" <<<"$shown" || return 0
    fi
    sleep 0.1
  done
  fail "window $1 did not close"
}
# popup: a visible menu window of the program (wine gives it no name), if one is up.
popup() {
  local w
  for w in $(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null); do
    [ "$w" = "$wid" ] && continue
    [ -z "$(xdotool getwindowname "$w" 2>/dev/null)" ] || continue
    eval "$(xdotool getwindowgeometry --shell "$w" | sed 's/^/P/')"
    [ "$PWIDTH" -lt 1000 ] && { echo "$w"; return 0; }
  done
  return 1
}
keep() { [ -n "${PINVANE_SHOTS:-}" ] && import -window root "$PINVANE_SHOTS/$1.png" || true; }
# The pin cycle round the loopback: Open, GPIOL Dir Bit0 an output, its Data box driven both
# ways, GPIOH Data Bit0 following each time.
cycle() {
  shot 15 20 48 14 open-before
  click 39 27  # Open(&O): 15, 20, 48 x 14
  changes 15 20 48 14 open-before open-after || fail "$1: Open did not turn disabled"
  shot 36 96 16 8 dir-before
  click 40 100  # GPIOL Dir Bit0 (36, 96): an output
  changes 36 96 16 8 dir-before dir-after || fail "$1: GPIOL Dir Bit0 did not turn"
  settles 139 96 16 8 high-before || fail "$1: GPIOH Data Bit0 does not settle"
  shot 60 96 16 8 low-before
  click 64 100  # GPIOL Data Bit0: the other level
  changes 60 96 16 8 low-before low-after || fail "$1: GPIOL Data Bit0 did not change"
  changes 139 96 16 8 high-before high-after || fail "$1: GPIOH Data Bit0 did not follow"
  click 64 100
  changes 139 96 16 8 high-after high-again || fail "$1: GPIOH Data Bit0 did not follow back"
}

# On the simulated chip: the cycle, the system menu, F1, Esc.
start sim Pinvane.exe --simulate
grep -q "using the sim driver" "$log" || fail "not on the simulated chip"
# The client area lies where it is assumed: caption colour above it, the dialog's face at it.
# (Polled: the first pictures may come before the first paint.)
for _ in $(seq 200); do
  import -window "$wid" "$work/frame.png"
  face=$(convert "$work/frame.png" -format "%[pixel:p{$((frame_left + 2)),$((frame_top + 2))}]" info:)
  above=$(convert "$work/frame.png" -format "%[pixel:p{$((WIDTH / 2)),$((frame_top - 2))}]" info:)
  [ "$face" != "$above" ] && break
  sleep 0.1
done
[ "$face" != "$above" ] || fail "no caption above the client area ($face)"
focus "$wid"
cycle sim

# The system menu from the keyboard: the added items are its last ones, after a separator:
# Pin functions, About, then Rescan devices.
xdotool key alt+space
menu=
for _ in $(seq 200); do
  menu=$(popup) && break
  sleep 0.1
done
[ -n "$menu" ] || fail "Alt+Space opened no system menu"
import -window "$menu" "$work/menu-before.png"
xdotool key Up  # from the first item round to the last
for _ in $(seq 200); do
  import -window "$menu" "$work/menu-after.png"
  differs menu-before menu-after && break
  sleep 0.1
done
xdotool key Up  # from Rescan devices up to About
sleep 0.5
keep system-menu
xdotool key Return
window 'バージョン情報 Pinvane'
keep about-box
about=$box
focus "$about"
xdotool key Escape
gone "$about"

focus "$wid"
xdotool key F1
window Pinvane
focus "$box"
xdotool key Return
gone "$box"
finish sim

# Over the stand-in vendor library in the system directory, bound by ordinal.
cp "$standin" "$system32/FTD2XX.dll"
start d2xx Pinvane.exe
grep -q "using the d2xx driver" "$log" || fail "not on the vendor's library"
focus "$wid"
cycle d2xx
click 39 44  # Close(&C): 15, 37, 48 x 14
changes 15 20 48 14 open-after open-closed || fail "d2xx: Open did not come back after Close"
finish d2xx
rm -f "$system32/FTD2XX.dll"

# A sync fault's message box, captioned with the executable's name.
cat >"$work/mute.toml" <<'TOML'
[[device]]
chip = "FT232H"
description = "Mute FT232H"
mute = true
TOML
cp "$exe" "$bin/PinTest.exe"
trap 'rm -f "$bin/PinTest.exe"; cleanup' EXIT
start mute PinTest.exe --simulate="$(winepath -w "$work/mute.toml")"
focus "$wid"
xdotool key alt+o
window PinTest
keep sync-fault
focus "$box"
xdotool key Return
gone "$box"
finish mute
rm -f "$bin/PinTest.exe"

echo "Pinvane.exe under wine: resources, the cycle on the simulated chip and over FTD2XX.dll, the system menu's About, F1, Esc, the sync fault's box"
