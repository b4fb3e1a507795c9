#!/usr/bin/env bash
# The window's figures beside a minimal Qt dialog, both run the same way under a private Xvfb:
# start-up (process start to the dialog's first show, median of RUNS), peak RSS and CPU time
# over 10 s of the running cycle; then the CPU cost of one tick (Google Benchmark).
# Usage: bench/ui-figures.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-11}
bin=$build/bin
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3> >(cat >"$work/display")
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display") QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work

# One run: prints the probe's line.
run() {
  local seconds=$1; shift
  PINVANE_BENCH_RUN_S=$seconds bash -c 'export PINVANE_BENCH_T0=$(date +%s%N); exec "$@"' _ "$@" 2>/dev/null
}
field() { sed -n "s/.*$1=\([0-9.-]*\).*/\1/p"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A show cpu rss
for name in minimal pinvane; do
  if [ "$name" = minimal ]; then cmd=("$bin/minimal_dialog"); else cmd=("$bin/pinvane_probe" --simulate); fi
  run 0 "${cmd[@]}" >/dev/null  # warm the file cache
  show[$name]=$(for _ in $(seq "$runs"); do run 0 "${cmd[@]}" | field first_show_ms; done | median)
  line=$(run 10 "${cmd[@]}")
  cpu[$name]=$(field cycle_cpu_ms <<<"$line")
  rss[$name]=$(field peak_rss_kb <<<"$line")
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
printf '%-34s %10s %10s %7s\n' "figure" "minimal" "pinvane" "ratio"
printf '%-34s %10s %10s %7s\n' "start to first show, ms (median)" "${show[minimal]}" "${show[pinvane]}" \
  "$(ratio "${show[pinvane]}" "${show[minimal]}")"
printf '%-34s %10s %10s %7s\n' "peak RSS, kB" "${rss[minimal]}" "${rss[pinvane]}" "$(ratio "${rss[pinvane]}" "${rss[minimal]}")"
printf '%-34s %10s %10s %7s\n' "CPU over 10 s of the cycle, ms" "${cpu[minimal]}" "${cpu[pinvane]}" \
  "$(ratio "${cpu[pinvane]}" "${cpu[minimal]}")"
echo
QT_QPA_PLATFORM=offscreen "$bin/ui_bench" --benchmark_min_time=0.5 2>/dev/null
