#!/usr/bin/env bash
# Reads Google Benchmark's console output of one run with repetitions (each repetition a line of
# its own, --benchmark_enable_random_interleaving so that the benchmarks alternate) and prints,
# for each pair NAME=BASELINE, the ratio of their CPU times: repetition i of one to repetition i
# of the other, least / median / largest, as a Markdown table row. RATIO_TIME=real takes the
# wall times instead (benchmarks that use real time, where waiting is the cost).
# Usage: BENCH --benchmark_repetitions=N ... | bench/ratio-table.sh NAME=BASELINE...
set -euo pipefail
awk -v pairs="$*" -v column="$([ "${RATIO_TIME:-cpu}" = real ] && echo 2 || echo 4)" '
function ns(value, unit) { return unit == "us" ? value * 1e3 : unit == "ms" ? value * 1e6 : unit == "s" ? value * 1e9 : value }
function sortn(a, n,   i, j, t) { for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
$1 ~ /^BM_/ && $1 !~ /_(mean|median|stddev|cv)$/ && NF >= 6 { cpu[$1, ++count[$1]] = ns($column, $(column + 1)) }
END {
  np = split(pairs, list, " ")
  print "| Ratio of " (column == 2 ? "wall" : "CPU") " times | least / median / largest (repetitions) |"
  print "|---|---|"
  for (p = 1; p <= np; ++p) {
    split(list[p], pair, "=")
    n = count[pair[1]] < count[pair[2]] ? count[pair[1]] : count[pair[2]]
    if (n == 0) { printf "| `%s` / `%s` | not run |\n", pair[1], pair[2]; continue }
    for (i = 1; i <= n; ++i) r[i] = cpu[pair[1], i] / cpu[pair[2], i]
    sortn(r, n)
    printf "| `%s` / `%s` | %.2f / %.2f / %.2f (%d) |\n", pair[1], pair[2], r[1], r[int((n + 1) / 2)], r[n], n
  }
}'
