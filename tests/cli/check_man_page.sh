#!/usr/bin/env bash
# Every option that pinvane-cli --help lists is documented in its man page, which renders
# without warnings. Usage: check_man_page.sh PROGRAM MAN_PAGE
set -uo pipefail
program=$1
man=$2
fail=0
options=$("$program" --help | grep -oE -- '(^|[ ,])--?[a-zA-Z][a-z-]*' | tr -d ' ,' | sort -u)
[ -n "$options" ] || { echo "FAIL: --help lists no option" >&2; exit 1; }
for opt in $options; do
  grep -q -- "${opt//-/\\\\-}" "$man" || { echo "FAIL: man page does not document $opt" >&2; fail=1; }
done
for verb in detect info get set mon run probe; do
  grep -q "^\.SS $verb" "$man" || { echo "FAIL: man page has no section for $verb" >&2; fail=1; }
done
if command -v groff >/dev/null; then
  out=$(groff -man -Tutf8 -ww -z "$man" 2>&1) || { echo "FAIL: groff: $out" >&2; fail=1; }
  [ -z "$out" ] || { echo "FAIL: groff warnings: $out" >&2; fail=1; }
fi
exit $fail
