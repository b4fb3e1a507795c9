#!/usr/bin/env bash
# Starts the program as a user would and checks what it answers before any window matters:
# --help and --version on stdout with status 0, the driver errors on stderr with status 2, all of
# them without a display; no display at all, or one that is named but not there, gives status 1
# and one line, not Qt's abort; and the
# one line naming the driver in use; a recording or a board file that cannot be used.
# Usage: check_start_up.sh PROGRAM STANDIN_DIR LACKING_DIR
set -uo pipefail
program=$1
standin=$2
lacking=$3
version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "FAIL: $*" >&2; fail=1; }

# run NAME ARGS...: runs the program to its end; status in $rc, output in $work/NAME.out/.err
run() {
  local name=$1
  shift
  "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
  rc=$?
}
# No display of any kind, as over ssh or in a service.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LD_LIBRARY_PATH)

run help "${nodisplay[@]}" "$program" --help
[ $rc -eq 0 ] || problem "--help: status $rc"
head -n1 "$work/help.out" | grep -q '^Usage: pinvane \[OPTION\]\.\.\.$' || problem "--help: $(head -n1 "$work/help.out")"
grep -q -- '--driver=NAME' "$work/help.out" || problem "--help does not name --driver"
[ -s "$work/help.err" ] && problem "--help wrote on stderr: $(cat "$work/help.err")"

run version "${nodisplay[@]}" "$program" --version
[ $rc -eq 0 ] || problem "--version: status $rc"
[ "$(cat "$work/version.out")" = "pinvane $version" ] || problem "--version: $(cat "$work/version.out")"

run bogus "${nodisplay[@]}" "$program" --driver=ftdi
[ $rc -eq 2 ] || problem "--driver=ftdi: status $rc"
grep -q "^pinvane: unknown driver 'ftdi'" "$work/bogus.err" || problem "--driver=ftdi: $(cat "$work/bogus.err")"

run missing "${nodisplay[@]}" "$program" --simulate=/nonexistent
[ $rc -eq 2 ] || problem "--simulate=/nonexistent: status $rc"
grep -q '^pinvane: /nonexistent: ' "$work/missing.err" || problem "--simulate=/nonexistent: $(cat "$work/missing.err")"
[ "$(wc -l <"$work/missing.err")" -eq 1 ] || problem "--simulate=/nonexistent: not one line: $(cat "$work/missing.err")"

# A recording that cannot be created: one line and status 2, before any window.
run record env QT_QPA_PLATFORM=offscreen "$program" --simulate --record=/nonexistent/pins.vcd
[ $rc -eq 2 ] || problem "--record=/nonexistent/pins.vcd: status $rc"
[ "$(cat "$work/record.err")" = "pinvane: cannot create /nonexistent/pins.vcd: No such file or directory" ] ||
  problem "--record=/nonexistent/pins.vcd: $(cat "$work/record.err")"

# A board file that is wrong, or not there: FILE:LINE (or FILE) and what, one line and status 2,
# before any window, as pinvane-cli says it.
printf '[pins]\nL1 = "SDA"\nGPIOL1 = "SCL"\n' >"$work/twice.toml"
run board-twice "${nodisplay[@]}" "$program" --simulate --board="$work/twice.toml"
[ $rc -eq 2 ] || problem "--board with a pin named twice: status $rc"
grep -q "^pinvane: $work/twice.toml:3: " "$work/board-twice.err" || problem "--board with a pin named twice: $(cat "$work/board-twice.err")"
[ "$(wc -l <"$work/board-twice.err")" -eq 1 ] || problem "--board with a pin named twice: not one line: $(cat "$work/board-twice.err")"
run board-missing "${nodisplay[@]}" "$program" --simulate --board=/nonexistent/board.toml
[ $rc -eq 2 ] || problem "--board=/nonexistent/board.toml: status $rc"
grep -q '^pinvane: /nonexistent/board.toml: ' "$work/board-missing.err" || problem "--board=/nonexistent/board.toml: $(cat "$work/board-missing.err")"
[ "$(wc -l <"$work/board-missing.err")" -eq 1 ] || problem "--board=/nonexistent/board.toml: not one line"
# CBUS pins are pins of the window's port only with --cbus: refused without it, taken with it (the
# run then goes on to find no display).
printf '[device]\nchip = "FT232R"\n[pins]\nCBUS1 = "LED"\n' >"$work/cbus.toml"
run board-cbus "${nodisplay[@]}" "$program" --simulate --board="$work/cbus.toml"
[ $rc -eq 2 ] || problem "--board naming CBUS1 without --cbus: status $rc"
grep -q "^pinvane: $work/cbus.toml:4: " "$work/board-cbus.err" || problem "--board naming CBUS1: $(cat "$work/board-cbus.err")"
run board-cbus-taken "${nodisplay[@]}" "$program" --simulate --cbus --board="$work/cbus.toml"
[ $rc -eq 1 ] || problem "--cbus --board naming CBUS1: status $rc: $(cat "$work/board-cbus-taken.err")"

# An empty variable names no display either.
for how in unset empty; do
  if [ $how = unset ]; then
    run "display-$how" "${nodisplay[@]}" "$program" --simulate
  else
    run "display-$how" "${nodisplay[@]}" DISPLAY= WAYLAND_DISPLAY= "$program" --simulate
  fi
  [ $rc -eq 1 ] || problem "no display ($how): status $rc"
  [ "$(cat "$work/display-$how.err")" = "pinvane: no display (DISPLAY and WAYLAND_DISPLAY are unset)" ] ||
    problem "no display ($how): $(cat "$work/display-$how.err")"
done

# A display that is named but not there: one line and status 1, not Qt's abort.
free=
for n in $(seq 91 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then free=$n; break; fi
done
if [ -n "$free" ]; then
  run unreachable "${nodisplay[@]}" DISPLAY=":$free" "$program" --simulate
  [ $rc -eq 1 ] || problem "DISPLAY=:$free with no server: status $rc"
  [ "$(cat "$work/unreachable.err")" = "pinvane: cannot open the display (DISPLAY=:$free)" ] ||
    problem "DISPLAY=:$free with no server: $(cat "$work/unreachable.err")"
fi
run nowayland "${nodisplay[@]}" XDG_RUNTIME_DIR="$work" WAYLAND_DISPLAY=pinvane-none "$program" --simulate
[ $rc -eq 1 ] || problem "WAYLAND_DISPLAY with no compositor: status $rc"
[ "$(cat "$work/nowayland.err")" = "pinvane: cannot open the display (WAYLAND_DISPLAY=pinvane-none)" ] ||
  problem "WAYLAND_DISPLAY with no compositor: $(cat "$work/nowayland.err")"

if ldconfig -p 2>/dev/null | grep -q 'libftd2xx\.so '; then
  echo "the vendor's library is installed here: the case without it is skipped" >&2
else
  run absent env -u LD_LIBRARY_PATH "$program" --driver=d2xx
  [ $rc -eq 2 ] || problem "--driver=d2xx without the library: status $rc"
  grep -q '^pinvane: cannot use the d2xx driver: libftd2xx.so cannot be loaded (' "$work/absent.err" ||
    problem "--driver=d2xx without the library: $(cat "$work/absent.err")"
  [ "$(wc -l <"$work/absent.err")" -eq 1 ] || problem "--driver=d2xx without the library: not one line"
fi

run lacking env LD_LIBRARY_PATH="$lacking" "$program" --driver=d2xx
[ $rc -eq 2 ] || problem "--driver=d2xx with an incomplete library: status $rc"
[ "$(grep -c 'lacks FT_SetBitMode' "$work/lacking.err")" -eq 1 ] || problem "incomplete library, not said once: $(cat "$work/lacking.err")"

# By default the incomplete library is passed over, and said once, before anything else.
run lacking-default env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LD_LIBRARY_PATH="$lacking" "$program"
[ "$(grep -c 'lacks FT_SetBitMode' "$work/lacking-default.err")" -eq 1 ] ||
  problem "incomplete library by default, not said once: $(cat "$work/lacking-default.err")"

# With the stand-in the program gets as far as its window; it is ended once it has said which
# driver it uses. Each case: NAME ARGS...
for args in "default" "forced --driver=d2xx"; do
  set -- $args
  name=$1
  shift
  LD_LIBRARY_PATH="$standin" QT_QPA_PLATFORM=offscreen "$program" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null &
  pid=$!
  for _ in $(seq 1 300); do
    grep -q '^pinvane: using the ' "$work/$name.err" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ "$(grep -c '^pinvane: using the ' "$work/$name.err")" -eq 1 ] || problem "$name: not one driver line: $(cat "$work/$name.err")"
  grep -q '^pinvane: using the d2xx driver$' "$work/$name.err" || problem "$name: $(cat "$work/$name.err")"
done

[ $fail -eq 0 ] && echo "start-up answers OK"
exit $fail
