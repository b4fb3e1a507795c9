#!/usr/bin/env bash
# The window's figures beside a minimal Qt dialog, all run the same way under a private Xvfb.
#   start-up: process start to the dialog's first show, median of RUNS runs of each
#   the cycle: CPU time over SECONDS of the running cycle, in ROUNDS rounds; each round runs every
#     program once in a row and divides by that round's minimal dialog, and the table gives the
#     least, median and largest of those ratios (and the median CPU time)
#   peak RSS, cycle running, from the first round
# Then the tick benchmarks (Google Benchmark, offscreen), whose ratios come from one run too.
# Usage: bench/ui-figures.sh [BUILD_DIR] [RUNS] [ROUNDS] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-11}
rounds=${3:-3}
seconds=${4:-10}
bin=$build/bin
scenario=bench/ui/square-wave.toml
work=$(mktemp -d)
source scripts/xvfb.sh
start_xvfb "$work"

# One run: prints the probe's line.
run() {
  local seconds=$1; shift
  PINVANE_BENCH_RUN_S=$seconds bash -c 'export PINVANE_BENCH_T0=$(date +%s%N); exec "$@"' _ "$@" 2>/dev/null
}
field() { sed -n "s/.*$1=\([0-9.-]*\).*/\1/p"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
spread() { sort -n | awk '{a[NR]=$1} END {printf "%.2f / %.2f / %.2f", a[1], a[int((NR+1)/2)], a[NR]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# The programs of the cycle figures: name, then the command.
names=(minimal steady steady_fast square square_fast floor)
command_of() {
  case $1 in
  minimal) echo "$bin/minimal_dialog" ;;
  steady) echo "$bin/pinvane_probe --simulate" ;;
  steady_fast) echo "$bin/pinvane_probe --simulate --fast-exchange" ;;
  square) echo "$bin/pinvane_probe --simulate=$scenario" ;;
  square_fast) echo "$bin/pinvane_probe --simulate=$scenario --fast-exchange" ;;
  floor) echo "$bin/sleep_floor" ;;
  esac
}
label_of() {
  case $1 in
  minimal) echo "minimal dialog, one box toggled a tick" ;;
  steady) echo "Pinvane, pins steady, seed exchange" ;;
  steady_fast) echo "Pinvane, pins steady, --fast-exchange" ;;
  square) echo "Pinvane, 16 pins toggling, seed exchange" ;;
  square_fast) echo "Pinvane, 16 pins toggling, --fast-exchange" ;;
  floor) echo "the seed exchange's 1 ms sleeps alone (sleep_floor)" ;;
  esac
}

declare -A show rss
for name in minimal steady; do
  read -ra cmd <<<"$(command_of "$name")"
  run 0 "${cmd[@]}" >/dev/null  # warm the file cache
  show[$name]=$(for _ in $(seq "$runs"); do run 0 "${cmd[@]}" | field first_show_ms; done | median)
done

declare -A cpu ratios
for round in $(seq "$rounds"); do
  for name in "${names[@]}"; do
    read -ra cmd <<<"$(command_of "$name")"
    line=$(run "$seconds" "${cmd[@]}")
    cpu[$name]+="$(field cycle_cpu_ms <<<"$line") "
    if [ "$round" = 1 ]; then
      case $name in minimal | steady) rss[$name]=$(field peak_rss_kb <<<"$line") ;; esac
    fi
  done
  minimal=$(awk '{print $NF}' <<<"${cpu[minimal]}")
  for name in "${names[@]}"; do
    ratios[$name]+="$(ratio "$(awk '{print $NF}' <<<"${cpu[$name]}")" "$minimal") "
  done
  toggling=$(awk '{print $NF}' <<<"${cpu[square]}")
  still=$(awk '{print $NF}' <<<"${cpu[steady]}")
  ratios[paint]+="$(awk -v q="$toggling" -v s="$still" 'BEGIN {printf "%.2f", (q - s) / q}') "
done

printf '| %s | %s | %s | %s |\n' "Figure" "Minimal dialog" "Pinvane" "Ratio"
printf '|---|---|---|---|\n'
printf '| start to first show, median of %s | %s ms | %s ms | %s |\n' "$runs" "${show[minimal]}" "${show[steady]}" \
  "$(ratio "${show[steady]}" "${show[minimal]}")"
printf '| peak RSS, cycle running | %s kB | %s kB | %s |\n' "${rss[minimal]}" "${rss[steady]}" \
  "$(ratio "${rss[steady]}" "${rss[minimal]}")"
echo
printf '| CPU over %s s of the cycle (%s rounds) | median CPU | ratio to the minimal dialog, least / median / largest |\n' \
  "$seconds" "$rounds"
printf '|---|---|---|\n'
for name in "${names[@]}"; do
  printf '| %s | %s ms | %s |\n' "$(label_of "$name")" "$(tr ' ' '\n' <<<"${cpu[$name]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${ratios[$name]}" | grep . | spread)"
done
printf '| painting share of the toggling cycle, seed exchange: (toggling - steady) / toggling | | %s |\n' \
  "$(tr ' ' '\n' <<<"${ratios[paint]}" | grep . | spread)"
echo
QT_QPA_PLATFORM=offscreen "$bin/ui_bench" --benchmark_min_time=0.5 --benchmark_repetitions=3 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true 2>/dev/null
