#!/usr/bin/env bash
# run --junit and probe --junit on the simulated chip: each file is valid against the JUnit
# schema in the tree (xmllint) and reads back as CI's tools read it (junitparser): the suite,
# its counts, the board's properties, each testcase with its expected and seen.
# Usage: check_junit.sh PROGRAM SCHEMA BOARD_FILE
set -euo pipefail
program=$1
schema=$2
board=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "FAIL: $*" >&2; fail=1; }

validate() {
  out=$(xmllint --noout --schema "$schema" "$1" 2>&1) || problem "$1 is not valid JUnit XML: $out"
}

# A run with a deadline met, one missed, a wait-for that times out and a step it keeps from running.
printf 'set SDA=0\nexpect SDA=0 within 10ms\nexpect H1=1 within 5ms\nwait-for SCL=0 timeout 5ms\nexpect SDA=1\n' >"$work/test.pv"
status=0
"$program" --simulate --board="$board" run --junit="$work/run.xml" "$work/test.pv" >/dev/null 2>&1 || status=$?
[ "$status" -eq 3 ] || problem "run exited $status, not 3"
validate "$work/run.xml"

# A probe of the board with one wire cut.
cat >"$work/cut.toml" <<'TOML'
[[device]]
chip = "FT232H"
description = "Sim 1 FT232H loop"
serial = "PVSIM01"
wires = [["GPIOL0", "GPIOH0"], ["GPIOL1", "GPIOH1"], ["GPIOL2", "GPIOH2"], ["GPIOL3", "GPIOH3"],
         ["GPIOL4", "GPIOH4"], ["GPIOL6", "GPIOH6"], ["GPIOL7", "GPIOH7"]]
TOML
status=0
"$program" --simulate="$work/cut.toml" --board="$board" probe --junit="$work/probe.xml" >/dev/null 2>&1 || status=$?
[ "$status" -eq 3 ] || problem "probe exited $status, not 3"
validate "$work/probe.xml"

# A run the driver fails in the middle of: an error testcase, the rest skipped. The board leaves
# a second after the open, in real time: the first step comes long before that even on a busy
# machine, and the wait outlasts it.
cat >"$work/unplug.toml" <<'TOML'
[[device]]
chip = "FT232H"
description = "Leaving"
loopback = true
unplug_after_ms = 1000
TOML
printf 'expect L0=1\nwait 1500ms\nexpect L0=1\nexpect L1=1\n' >"$work/unplug.pv"
status=0
"$program" --simulate="$work/unplug.toml" run --junit="$work/error.xml" "$work/unplug.pv" >/dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || problem "the failing run exited $status, not 1"
validate "$work/error.xml"

# Read back as a CI would. Debian's own interpreter, where the package is.
/usr/bin/python3 - "$work" "$board" <<'PY' || fail=1
import sys
from junitparser import JUnitXml, Failure, Error, Skipped

work, board = sys.argv[1], sys.argv[2]
problems = []

def check(condition, what):
    if not condition:
        problems.append(what)

def outcome(case):
    kinds = [type(r).__name__ for r in case.result]
    return kinds[0] if kinds else "passed"

def one_suite(path):
    suites = list(JUnitXml.fromfile(path))
    check(len(suites) == 1, f"{path}: {len(suites)} testsuites, not 1")
    return suites[0]

run = one_suite(f"{work}/run.xml")
props = {p.name: p.value for p in run.properties()}
check(props.get("board") == board, f"run: board property {props.get('board')!r}")
check(props.get("device.serial") == "PVSIM01", f"run: serial property {props.get('device.serial')!r}")
check(props.get("driver") == "sim", f"run: driver property {props.get('driver')!r}")
check((run.tests, run.failures, run.errors, run.skipped) == (4, 2, 0, 1),
      f"run: counts {(run.tests, run.failures, run.errors, run.skipped)}")
cases = list(run)
check([outcome(c) for c in cases] == ["passed", "Failure", "Failure", "Skipped"], f"run: outcomes {[outcome(c) for c in cases]}")
check(cases[1].name == "line 3: expect H1=1 within 5ms", f"run: name {cases[1].name!r}")
failure = cases[1].result[0]
check("expected high, seen low at " in (failure.text or "") and failure.message.startswith("SDA(H1): expected high"),
      f"run: failure text {failure.text!r}, message {failure.message!r}")
check(cases[1].time >= 0.005, f"run: the missed deadline took {cases[1].time} s")
check(run.time >= cases[1].time + cases[2].time, f"run: suite time {run.time}")

probe = one_suite(f"{work}/probe.xml")
check((probe.tests, probe.failures, probe.skipped) == (8, 1, 0), f"probe: counts {(probe.tests, probe.failures, probe.skipped)}")
failed = [c for c in probe if outcome(c) == "Failure"]
check(len(failed) == 1 and failed[0].name == "net LOOP5 (L5 H5)", f"probe: failed {[c.name for c in failed]}")
if failed:
    text = failed[0].result[0].text or ""
    check("expected: L5-H5 joined" in text and "L5 does not reach H5" in text, f"probe: failure text {text!r}")

error = one_suite(f"{work}/error.xml")
check([outcome(c) for c in error] == ["passed", "Error", "Skipped"], f"error run: outcomes {[outcome(c) for c in error]}")
check((error.errors, error.skipped) == (1, 1), f"error run: counts {(error.errors, error.skipped)}")
errs = [c for c in error if outcome(c) == "Error"]
if errs:
    check("FT_IO_ERROR" in (errs[0].result[0].message or ""), f"error run: message {errs[0].result[0].message!r}")

for p in problems:
    print("FAIL:", p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
exit $fail
