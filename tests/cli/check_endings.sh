#!/usr/bin/env bash
# The program itself, as a shell and CI see it: SIGINT, SIGTERM and SIGHUP reach a run that is
# still reading its script from a pipe that stays open, and end it with 128 + the signal; output
# to a full disk is one line and status 1; mon's recording is complete when its reader goes away.
# Usage: check_endings.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
say() { echo "FAIL: $*" >&2; fail=1; }

# waiting PID: true once the process catches SIGHUP, SIGINT and SIGTERM (bits 0, 1 and 14 of
# SigCgt) and sleeps (it does nothing else but wait for its input here). A busy machine may
# take a while to get it there.
waiting() {
  local state caught
  for _ in $(seq 1200); do
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
    [ "$state" = S ] && [ -n "$caught" ] && (((16#$caught & 0x4003) == 0x4003)) && return 0
    sleep 0.05
  done
  return 1
}

for signal in INT:130 TERM:143 HUP:129; do
  name=${signal%:*}
  want=${signal#*:}
  mkfifo "$work/in-$name"
  "$program" --simulate -d 0 run - <"$work/in-$name" >"$work/out-$name" 2>"$work/err-$name" &
  pid=$!
  pids+=("$pid")
  exec 7>"$work/in-$name"        # the writer holds the pipe open and writes nothing
  printf 'set L0=1\n' >&7
  waiting "$pid" || say "SIG$name: the run never waited for its input"
  kill -"$name" "$pid"
  status=0
  wait "$pid" || status=$?
  exec 7>&-
  [ "$status" -eq "$want" ] || say "SIG$name: status $status, not $want"
  [ "$(cat "$work/out-$name")" = "result interrupted while reading the script" ] ||
    say "SIG$name: printed '$(cat "$work/out-$name")'"
  grep -qx "pinvane-cli: interrupted by SIG$name while reading the script" "$work/err-$name" ||
    say "SIG$name: said '$(cat "$work/err-$name")'"
done

if [ -w /dev/full ]; then
  for args in "-d 0 get" "--json detect" "-d 0 probe L0"; do
    status=0
    # shellcheck disable=SC2086
    err=$("$program" --simulate $args 2>&1 >/dev/full) || status=$?
    [ "$status" -eq 1 ] || say "$args > /dev/full: status $status"
    [ "$err" = "pinvane-cli: cannot write to standard output: No space left on device" ] ||
      say "$args > /dev/full: said '$err'"
  done
fi

# The square wave's first edge goes to head, which ends; the next edge meets the closed pipe.
scenario=$(dirname "$0")/../../sim/scenarios/square.toml
"$program" --simulate="$scenario" -d 0 mon --vcd "$work/mon.vcd" L4 2>"$work/mon.err" | head -1 >"$work/mon.out"
status=${PIPESTATUS[0]}
[ "$status" -eq 141 ] || say "mon | head -1: status $status ($(cat "$work/mon.err"))"
[ -s "$work/mon.err" ] && say "mon | head -1 said '$(cat "$work/mon.err")'"
grep -q rising "$work/mon.out" || grep -q falling "$work/mon.out" || say "mon | head -1: no edge printed"
grep -q '^\$enddefinitions \$end$' "$work/mon.vcd" || say "mon | head -1: no VCD header"
[ "$(grep '^[01]!$' "$work/mon.vcd" | tail -1)" = '0!' ] || say "mon | head -1: the recording's open wire was not ended"
[[ "$(tail -1 "$work/mon.vcd")" =~ ^#[0-9]+$ ]] || say "mon | head -1: no closing time"
exit $fail
