#!/usr/bin/env bash
# The man page renders without warnings (what it documents is checked against the declarations
# by cli_tests). Usage: check_man_page.sh MAN_PAGE
set -uo pipefail
man=$1
command -v groff >/dev/null || { echo "groff is not installed: nothing to check" >&2; exit 0; }
out=$(groff -man -Tutf8 -ww -z "$man" 2>&1) || { echo "FAIL: groff: $out" >&2; exit 1; }
[ -z "$out" ] || { echo "FAIL: groff warnings: $out" >&2; exit 1; }
