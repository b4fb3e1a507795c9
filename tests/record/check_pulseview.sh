#!/usr/bin/env bash
# PulseView opens a capture's .sr with the session file of docs/ (the I2C decoder on scl and
# sda) under a private Xvfb and decodes all of it with the decoder on those channels.
# Usage: check_pulseview.sh FIXTURE SESSION_FILE [SCREENSHOT]
set -euo pipefail
fixture=$1 session=$2 shot=${3:-}
command -v pulseview >/dev/null || { echo "pulseview is not installed (scripts/deps)"; exit 1; }
work=$(mktemp -d)
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb "$work" 1100x560x24
export HOME=$work XDG_CONFIG_HOME=$work/config
problem() { echo "FAIL: $*" >&2; cat "$work/pulseview.log" >&2 || true; exit 1; }

"$fixture" "$work/i2c.sr" || problem "the fixture wrote no capture"
pulseview -c -l 4 -s "$session" -i "$work/i2c.sr" >"$work/pulseview.log" 2>&1 &
app_pid=$!
window=
for _ in $(seq 150); do
  window=$(xdotool search --onlyvisible --name 'PulseView' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || problem "no PulseView window"
xdotool windowsize "$window" 1100 560 windowmove "$window" 0 0
# The decoder runs once the file is loaded: its annotations name the address and the data.
for _ in $(seq 100); do grep -q "Done, handled all samples" "$work/pulseview.log" && break; sleep 0.1; done
sleep 2
if [ -n "$shot" ]; then
  import -window root "$shot"
fi
for want in "Creating new i2c instance" "channel mapping: scl (PD ch idx 0)" "channel mapping: sda (PD ch idx 1)" \
  "Done, handled all samples"; do
  grep -qF "$want" "$work/pulseview.log" || problem "PulseView's log has no '$want'"
done
if grep -q "virtual-session: Setting samplerate to" "$work/pulseview.log"; then :; else problem "no sample rate read"; fi
echo "PulseView opened the capture with the I2C decoder"
