#!/usr/bin/env bash
# The figures of README's Performance section that have goals, measured in rounds with the
# machine's load recorded beside each round. Each round runs, one after the other:
#   pinvane-cli: whole processes on the emulated FT232H (cli_process_bench): `pinvane-cli get`
#     beside a Python peer on libftdi1's binding and a C peer on libftdi1, medians of three
#     interleaved repetitions; then mon without --period on quiet pins (emulated USB and the
#     simulated chip) and on a 1 ms square wave of the simulated chip
#   the window: CPU time over SECONDS of the running cycle under a private Xvfb, for a bare
#     dialog (an empty 50 ms timer), a plain dialog setting the same 32 check boxes each tick,
#     the window with its pins steady and with sixteen pins toggling, each with the seed exchange
#     and with --fast-exchange, and the seed exchange's 1 ms sleeps alone (the floor)
#   the held session between requests, when pinvane-cli has `hold`
# Every ratio is taken within one round. The load of a round is the mean number of runnable
# tasks on the machine (procs_running of /proc/stat, sampled every 200 ms while the round
# runs); the 1-minute load average at its end is shown beside it. Figures come only from rounds
# whose loads lie within PINVANE_LOAD_FACTOR (default 1.5) of each other: the largest such group
# of rounds is taken, and more rounds are run (up to twice ROUNDS in all) until it has ROUNDS;
# if it never does, the script prints the loads and no figure, and exits 1.
# Before the rounds: start-up and peak memory of the window beside the bare dialog; after them,
# the tick benchmarks of ui_bench (offscreen).
# Usage: bench/figures.sh [BUILD_DIR] [ROUNDS] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-5}
seconds=${3:-10}
factor=${PINVANE_LOAD_FACTOR:-1.5}
starts=7
bin=$build/bin
scenario=bench/ui/square-wave.toml
sampler=
hold_pid=

for program in cli_process_bench bare_dialog plain_dialog pinvane_probe sleep_floor pinvane-cli ui_bench; do
  if [ ! -x "$bin/$program" ]; then
    echo "figures: $bin/$program is not built (the libftdi backend, umockdev and Qt are needed)" >&2
    exit 2
  fi
done

# start_xvfb's exit trap stops the Xvfb, runs this and removes the scratch folder.
on_exit() {
  if [ -n "$sampler" ]; then kill "$sampler" 2>/dev/null || true; fi
  if [ -n "$hold_pid" ]; then kill "$hold_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
}
source scripts/xvfb.sh
work=$(mktemp -d)
start_xvfb "$work"

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
field() { sed -n "s/.*$1=\([0-9.e+-]*\).*/\1/p" | head -1; }

# The load while a command runs: the mean of procs_running, sampled every 200 ms.
load_begin() {
  (while :; do awk '/^procs_running/ {print $2}' /proc/stat; sleep 0.2; done) >"$work/load.samples" &
  sampler=$!
}
# Sets round_load; not in a subshell, so that the sampler is waited for and forgotten here.
load_end() {
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  sampler=
  round_load=$(awk '{s+=$1; n++} END {printf "%.1f", n ? s/n : 0}' "$work/load.samples")
}

# One window run: prints the probe's line (first_show_ms, cycle_cpu_ms, peak_rss_kb).
window() {
  local seconds=$1; shift
  PINVANE_BENCH_RUN_S=$seconds bash -c 'export PINVANE_BENCH_T0=$(date +%s%N); exec "$@"' _ "$@" 2>/dev/null
}
window_command() {
  case $1 in
  bare) echo "$bin/bare_dialog" ;;
  plain) echo "$bin/plain_dialog" ;;
  steady) echo "$bin/pinvane_probe --simulate" ;;
  steady_fast) echo "$bin/pinvane_probe --simulate --fast-exchange" ;;
  square) echo "$bin/pinvane_probe --simulate=$scenario" ;;
  square_fast) echo "$bin/pinvane_probe --simulate=$scenario --fast-exchange" ;;
  floor) echo "$bin/sleep_floor" ;;
  esac
}
windows=(bare plain steady steady_fast square square_fast floor)
label_of() {
  case $1 in
  bare) echo "bare dialog, an empty 50 ms timer" ;;
  plain) echo "plain dialog, 32 boxes, the 16 Data boxes set each tick" ;;
  steady) echo "Pinvane, pins steady, seed exchange" ;;
  steady_fast) echo "Pinvane, pins steady, \`--fast-exchange\`" ;;
  square) echo "Pinvane, 16 pins toggling, seed exchange" ;;
  square_fast) echo "Pinvane, 16 pins toggling, \`--fast-exchange\`" ;;
  floor) echo "the seed exchange's 1 ms sleeps alone (the floor)" ;;
  esac
}

# A Google Benchmark line's time in ms (the median aggregate of NAME), or a counter of it.
bench_ms() {
  awk -v n="$1" '$1 == n {v=$2; u=$3; print (u == "us" ? v / 1e3 : u == "s" ? v * 1e3 : u == "ns" ? v / 1e6 : v)}' "$2"
}
bench_counter() { grep -E "^$1/" "$3" | field "$2"; }

# The held session, if this pinvane-cli has one: the share of a core its holder takes over
# SECONDS between requests (after one request), from the holder's own run time in
# /proc/PID/schedstat. Prints nothing when there is no hold verb.
session_idle() {
  "$bin/pinvane-cli" hold --help >/dev/null 2>&1 || return 0
  local log=$work/hold.log i
  XDG_RUNTIME_DIR=$work "$bin/pinvane-cli" --simulate -d 0 hold >"$log" 2>&1 &
  hold_pid=$!
  for i in $(seq 100); do grep -q '^holding' "$log" 2>/dev/null && break; sleep 0.1; done
  if grep -q '^holding' "$log" && XDG_RUNTIME_DIR=$work "$bin/pinvane-cli" --simulate -d 0 get >/dev/null 2>&1; then
    local before after
    before=$(cut -d' ' -f1 "/proc/$hold_pid/schedstat")
    sleep "$seconds"
    after=$(cut -d' ' -f1 "/proc/$hold_pid/schedstat")
    awk -v a="$after" -v b="$before" -v s="$seconds" 'BEGIN {printf "session_idle=%.5f\n", (a - b) / 1e9 / s}'
  fi
  XDG_RUNTIME_DIR=$work "$bin/pinvane-cli" --simulate -d 0 release >/dev/null 2>&1 || kill "$hold_pid" 2>/dev/null || true
  wait "$hold_pid" 2>/dev/null || true
  hold_pid=
}

one_round() {
  local out=$1 b=$work/bench.txt
  load_begin
  "$bin/cli_process_bench" --benchmark_filter='PinvaneCliGet|PythonPeer|CPeer' --benchmark_min_time=1 \
    --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true >"$b" 2>/dev/null
  {
    echo "cli_ms=$(bench_ms BM_PinvaneCliGet/manual_time_median "$b")"
    echo "py_ms=$(bench_ms BM_PythonPeer/manual_time_median "$b")"
    echo "c_ms=$(bench_ms BM_CPeer/manual_time_median "$b")"
  } >"$out"
  "$bin/cli_process_bench" --benchmark_filter='Mon' >"$b" 2>/dev/null
  {
    echo "mon_quiet_usb=$(bench_counter BM_MonQuiet_LibFtdi core_share "$b")"
    echo "mon_quiet_sim=$(bench_counter BM_MonQuiet_SimulatedChip core_share "$b")"
    echo "mon_wave_edges=$(bench_counter BM_MonSquareWave_SimulatedChip edge_share "$b")"
    echo "mon_wave_core=$(bench_counter BM_MonSquareWave_SimulatedChip core_share "$b")"
  } >>"$out"
  local name cmd line
  for name in "${windows[@]}"; do
    read -ra cmd <<<"$(window_command "$name")"
    line=$(window "$seconds" "${cmd[@]}")
    echo "cpu_$name=$(field cycle_cpu_ms <<<"$line")" >>"$out"
  done
  session_idle >>"$out"
  load_end
  echo "load=$round_load" >>"$out"
  echo "loadavg=$(cut -d' ' -f1 /proc/loadavg)" >>"$out"
}

# Start-up and memory, before the rounds: the window beside the bare dialog.
declare -A show rss
for name in bare steady; do
  read -ra cmd <<<"$(window_command "$name")"
  window 0 "${cmd[@]}" >/dev/null # warm the file cache
  show[$name]=$(for _ in $(seq "$starts"); do window 0 "${cmd[@]}" | field first_show_ms; done | median)
  rss[$name]=$(window 2 "${cmd[@]}" | field peak_rss_kb)
done

# The rounds, and the largest group of them whose loads agree within the factor.
chosen=
run=0
while :; do
  run=$((run + 1))
  one_round "$work/round.$run"
  echo "round $run: load $(field load <"$work/round.$run") (load average $(field loadavg <"$work/round.$run"))" >&2
  chosen=$(for i in $(seq "$run"); do echo "$i $(field load <"$work/round.$i")"; done | sort -k2 -g |
    awk -v f="$factor" '{id[NR]=$1; l[NR]=$2} END {
      best=0; from=1
      for (i = 1; i <= NR; ++i) {
        while (l[i] > f * l[from]) ++from
        if (i - from + 1 > best) { best = i - from + 1; lo = from; hi = i }
      }
      for (i = lo; i <= hi; ++i) printf "%s ", id[i]
    }')
  [ "$(wc -w <<<"$chosen")" -ge "$rounds" ] && break
  if [ "$run" -ge $((2 * rounds)) ]; then
    echo "figures: no $rounds of the $run rounds have loads within a factor of $factor of each other:" >&2
    for i in $(seq "$run"); do echo "  round $i: load $(field load <"$work/round.$i")" >&2; done
    exit 1
  fi
done

# least / median / largest of an expression of one round's values, over the chosen rounds.
spread() {
  local expression=$1 i
  for i in $chosen; do
    awk -v e="$expression" -F= '{v[$1]=$2} END {
      n = split(e, t, " "); stack = 0
      for (k = 1; k <= n; ++k) {
        if (t[k] == "+") { s[stack-1] += s[stack]; --stack } else if (t[k] == "-") { s[stack-1] -= s[stack]; --stack }
        else if (t[k] == "/") { s[stack-1] = s[stack] ? s[stack-1] / s[stack] : 0; --stack }
        else if (t[k] in v) s[++stack] = v[t[k]]; else s[++stack] = t[k]
      }
      printf "%.4f\n", s[1]
    }' "$work/round.$i"
  done | sort -g | awk -v d="${2:-2}" '{a[NR]=$1} END {fmt = "%." d "f / %." d "f / %." d "f\n"; printf fmt, a[1], a[int((NR+1)/2)], a[NR]}'
}
loads=$(for i in $chosen; do field load <"$work/round.$i"; done | sort -g | tr '\n' ' ')
averages=$(for i in $chosen; do field loadavg <"$work/round.$i"; done | sort -g | tr '\n' ' ')

echo "Rounds used: $(wc -w <<<"$chosen") of $run (loads within a factor of $factor: ${loads% }; 1-minute load averages ${averages% })"
echo
echo "| pinvane-cli, whole process on the emulated FT232H | least / median / largest | goal |"
echo "|---|---|---|"
echo "| \`pinvane-cli get\` (ms) | $(spread "cli_ms" 1) | |"
echo "| Python peer (ms) | $(spread "py_ms" 1) | |"
echo "| C peer (ms) | $(spread "c_ms" 1) | |"
echo "| \`get\` / Python peer | $(spread "cli_ms py_ms /") | 1.0 |"
echo "| \`get\` / C peer | $(spread "cli_ms c_ms /") | 2 |"
echo
echo "| mon without --period | least / median / largest | goal |"
echo "|---|---|---|"
echo "| quiet pins, emulated USB: share of a core | $(spread "mon_quiet_usb" 3) | 0.05 |"
echo "| quiet pins, simulated chip: share of a core | $(spread "mon_quiet_sim" 3) | 0.05 |"
echo "| 2000 edges/s, simulated chip: share of the edges printed | $(spread "mon_wave_edges" 4) | 0.99 |"
echo "| 2000 edges/s, simulated chip: share of a core | $(spread "mon_wave_core" 3) | |"
if grep -q '^session_idle=' "$work/round.$(awk '{print $1}' <<<"$chosen")"; then
  echo "| held session between requests: share of a core | $(spread "session_idle" 5) | ~0 |"
fi
echo
echo "| Window, CPU over $seconds s of the cycle | least / median / largest | goal |"
echo "|---|---|---|"
for name in "${windows[@]}"; do
  echo "| $(label_of "$name") (ms) | $(spread "cpu_$name" 1) | |"
done
echo "| pins steady, \`--fast-exchange\` / bare dialog | $(spread "cpu_steady_fast cpu_bare /") | 1.2 |"
echo "| 16 pins toggling, \`--fast-exchange\` / plain 32-box dialog | $(spread "cpu_square_fast cpu_plain /") | 1.2 |"
echo "| pins steady, seed exchange, less its sleep floor / bare dialog | $(spread "cpu_steady cpu_floor - cpu_bare /") | 1.2 |"
echo "| 16 pins toggling, seed exchange, less its sleep floor / plain 32-box dialog | $(spread "cpu_square cpu_floor - cpu_plain /") | 1.2 |"
echo "| plain 32-box dialog / bare dialog | $(spread "cpu_plain cpu_bare /") | |"
echo "| the sleep floor / bare dialog | $(spread "cpu_floor cpu_bare /") | |"
echo
echo "| Window start-up and memory | bare dialog | Pinvane | ratio |"
echo "|---|---|---|---|"
awk -v a="${show[bare]}" -v b="${show[steady]}" -v n="$starts" \
  'BEGIN {printf "| process start to the first show, median of %d | %s ms | %s ms | %.2f |\n", n, a, b, b / a}'
awk -v a="${rss[bare]}" -v b="${rss[steady]}" \
  'BEGIN {printf "| peak RSS, cycle running | %s kB | %s kB | %.2f |\n", a, b, b / a}'
echo
QT_QPA_PLATFORM=offscreen "$bin/ui_bench" --benchmark_min_time=0.5 --benchmark_repetitions=3 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true 2>/dev/null
