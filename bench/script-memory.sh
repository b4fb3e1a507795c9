#!/usr/bin/env bash
# The memory a run script costs: pinvane-cli reads and checks a 10 MB script of get lines whose
# last line is a fault, so that it holds the whole parsed script and then exits (status 2)
# without opening a device, beside the same fault alone. Prints the peak resident sets and the
# extra peak over the file's size. Usage: bench/script-memory.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
build=${1:-build}
megabytes=${2:-10}
program=$build/bin/pinvane-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$megabytes" <<'PY'
import sys
work, megabytes = sys.argv[1], int(sys.argv[2])
with open(f"{work}/big.pv", "w") as f:
    f.write("get\n" * (megabytes * 1000 * 1000 // 4))
    f.write("bogus\n")
with open(f"{work}/small.pv", "w") as f:
    f.write("bogus\n")
PY
python3 - "$program" "$work" <<'PY'
import os, resource, subprocess, sys
program, work = sys.argv[1], sys.argv[2]
def peak(script):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    status = subprocess.run([program, "--simulate", "-d", "0", "run", script], stderr=subprocess.DEVNULL).returncode
    assert status == 2, status
    after = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return max(before, after)  # kB; the children's largest so far, so the small one runs first
small = peak(f"{work}/small.pv")
big = peak(f"{work}/big.pv")
size = os.path.getsize(f"{work}/big.pv") / 1024
print(f"file {size:,.0f} kB; peak RSS {small:,} kB for one line, {big:,} kB for the file; "
      f"extra / file {(big - small) / size:.2f}")
PY
