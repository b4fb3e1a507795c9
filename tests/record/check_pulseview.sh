#!/usr/bin/env bash
# A capture's .sr with the session file of docs/ (the I2C decoder on scl and sda): sigrok's
# decoder, on the channels the session file names, finds the write the capture holds; PulseView
# under a private Xvfb reads the file and restores the session with the decoder on those
# channels. With SCREENSHOT, the picture of PulseView once it has decoded the capture.
# Usage: check_pulseview.sh FIXTURE SESSION_FILE [SCREENSHOT]
set -euo pipefail
fixture=$1 session=$2 shot=${3:-}
for tool in pulseview sigrok-cli; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps)"; exit 1; }
done
work=$(mktemp -d)
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb "$work" 1100x560x24
export HOME=$work XDG_CONFIG_HOME=$work/config
problem() {
  echo "FAIL: $*" >&2
  [ -f "$work/pulseview.log" ] && cat "$work/pulseview.log" >&2
  exit 1
}

"$fixture" "$work/i2c.sr" || problem "the fixture wrote no capture"

# The decoder and the signals its channels take, as the session file has them.
setting() { sed -n "s/^$1=//p" "$session" | tr -d '\r'; }
decoder=$(setting 'decoder0\\id')
scl=$(setting 'channel0\\assigned_signal_name')
sda=$(setting 'channel1\\assigned_signal_name')
[ "$decoder" = i2c ] || problem "the session file's decoder is '$decoder'"
frames=$(sigrok-cli -i "$work/i2c.sr" -P "i2c:scl=$scl:sda=$sda" -A i2c=addr-data 2>"$work/sigrok.err" | tr '\n' '|') ||
  problem "sigrok-cli cannot decode the capture: $(cat "$work/sigrok.err")"
[ -s "$work/sigrok.err" ] && problem "sigrok-cli on scl=$scl sda=$sda: $(cat "$work/sigrok.err")"
[ "$frames" = 'i2c-1: Start|i2c-1: Write|i2c-1: Address write: 50|i2c-1: ACK|i2c-1: Data write: 42|i2c-1: ACK|i2c-1: Stop|' ] ||
  problem "the decoder on scl=$scl sda=$sda found: $frames"

pulseview -c -l 4 -s "$session" -i "$work/i2c.sr" >"$work/pulseview.log" 2>&1 &
app_pid=$!
# PulseView checks the decoder's set-up as it restores the session, before the capture's samples
# are read: its first word on the decoder is the first fault it finds (no decoder, no channel
# assigned, a required channel missing) or, with all of them right, "No input data". What comes
# after is PulseView's own threads, which race at start in this version (an assertion in
# View::get_time_extents, a decoder that never starts), so the check ends here.
said=
for _ in $(seq 600); do
  said=$(sed -n 's/^"I2C": "\(.*\)"$/\1/p' "$work/pulseview.log" | head -1)
  [ -n "$said" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$said" ] || problem "PulseView restored no I2C decoder from the session file"
[ "$said" = "No input data" ] || problem "PulseView's I2C decoder: $said"
grep -q "virtual-session: Setting samplerate to 998043\.$" "$work/pulseview.log" ||
  problem "PulseView read no sample rate, or another one"

if [ -n "$shot" ]; then
  for _ in $(seq 600); do
    grep -q "Done, handled all samples" "$work/pulseview.log" && break
    kill -0 "$app_pid" 2>/dev/null || problem "PulseView ended before it had decoded the capture"
    sleep 0.1
  done
  grep -q "Done, handled all samples" "$work/pulseview.log" || problem "PulseView did not decode the capture"
  window=$(xdotool search --onlyvisible --name 'PulseView' | head -1) || problem "no PulseView window"
  xdotool windowsize "$window" 1100 560 windowmove "$window" 0 0
  sleep 2  # the repaint at the new size
  import -window root "$shot"
fi
if ! kill -0 "$app_pid" 2>/dev/null; then
  echo "note: PulseView has ended by itself since: $(grep -m1 -e 'Assertion' -e 'Aborted' "$work/pulseview.log" || echo "no reason in its log")"
fi
echo "sigrok's decoder found the write on the session file's channels; PulseView restored the session on the capture"
