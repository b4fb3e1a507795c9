#!/usr/bin/env bash
# Starts the built program with --any-port on a simulated FT232R whose D0 is wired to D1, under
# its own Xvfb: Open takes the bit-bang port, D1's Data box shows the level read, a click makes
# D0 an output, and D1's box follows each level D0 is driven to; the GPIOH boxes, which the
# port lacks, stay off. Esc ends the program with status 0 and the recording holds D1's levels,
# and GPIOH0 as unknown (x), never as a level.
# Every wait is on a condition (a picture that changes, a file that appears), none a fixed time.
# Usage: any_port_end_to_end.sh PINVANE
set -euo pipefail
program=$1
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
app_pid=
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb "$work"
fail() { echo "$1"; cat "$work/app.log"; exit 1; }

cat >"$work/ft232r.toml" <<'TOML'
[[device]]
chip = "FT232R"
description = "Wired FT232R"
wires = [["D0", "D1"]]
TOML
"$program" --simulate="$work/ft232r.toml" --any-port --record="$work/cycle.vcd" >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pinvane$' | head -1) || true
[ -n "$wid" ] || fail "no window titled Pinvane"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # WIDTH, HEIGHT

source "$(dirname "$0")/dialog-units.sh"
source "$(dirname "$0")/../support/pictures.sh"

# The recording is written out at least once a second: the cycle's reads show there.
# recorded LINE [COUNT]: waits until the recording has LINE at least COUNT times.
recorded() {
  for _ in $(seq 200); do
    [ "$(grep -cxF "$1" "$work/cycle.vcd" 2>/dev/null)" -ge "${2:-1}" ] && return 0
    sleep 0.1
  done
  return 1
}

# The boxes, by their template rectangles: GPIOL Data Bit0 and Data Bit1; GPIOH Dir Bit0.
d0_data=(60 96 16 8) d1_data=(60 107 16 8) h0_dir=(115 96 16 8)
shot "${h0_dir[@]}" high-closed
xdotool windowfocus --sync "$wid"
xdotool key alt+o
for _ in $(seq 200); do grep -q '^\$enddefinitions' "$work/cycle.vcd" 2>/dev/null && break; sleep 0.1; done
d1=$(sed -n 's/^\$var wire 1 \(.\) GPIOL1 \$end$/\1/p' "$work/cycle.vcd")
[ -n "$d1" ] || fail "Open started no recording with a GPIOL1 wire"
# D1 is an input that reads high, and its box shows the level read.
recorded "1$d1" || fail "D1 was not read high"
h0=$(sed -n 's/^\$var wire 1 \(.\) GPIOH0 \$end$/\1/p' "$work/cycle.vcd")
recorded "x$h0" || fail "GPIOH0, which the FT232R lacks, was not recorded as unknown"
settles "${d1_data[@]}" d1-high || fail "D1's Data box does not settle"
shot "${h0_dir[@]}" high-running
differs high-closed high-running && fail "a GPIOH box, which the FT232R lacks, was enabled"

click 40 100  # GPIOL Dir Bit0: D0 an output, at the level its box shows (high)
shot "${d0_data[@]}" d0-high
click 64 100  # drive D0 low
changes "${d0_data[@]}" d0-high d0-low || fail "D0's Data box did not change"
recorded "0$d1" || fail "D1 was not read low through the wire"
changes "${d1_data[@]}" d1-high d1-low || fail "D1's Data box did not follow D0 low"
settles "${d1_data[@]}" d1-low || fail "D1's Data box does not settle"
click 64 100  # and high again
recorded "1$d1" 2 || fail "D1 was not read high again"
changes "${d1_data[@]}" d1-low d1-again || fail "D1's Data box did not follow D0 back high"

xdotool windowfocus --sync "$wid"
xdotool key Escape
status=0
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "exit status $status"
grep -qxF -e "0$h0" -e "1$h0" "$work/cycle.vcd" && fail "GPIOH0, which the FT232R lacks, was recorded as a level"

echo "--any-port opened the FT232R's bit-bang port, D1 followed D0 both ways, the GPIOH boxes stayed off and unknown in the recording, Esc ended it"
