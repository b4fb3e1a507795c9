#!/usr/bin/env bash
# Compiles the Windows resource script and reads the result back, so the icon group and the
# version block are checked as the resource compiler sees them; given a built program, reads its
# resources back from the executable instead.
# Usage: check_rc.sh WINDRES RES_DIR [PROGRAM.exe]
# PINVANE_RC_INCLUDE: where the generated PinvaneVersion.h is (to compile the script);
# PINVANE_VERSION: the version the block must carry (unset: any four-part version).
set -euo pipefail
windres=$1
res=$2
program=${3:-}
version=${PINVANE_VERSION:-}
if [ -n "$version" ]; then
  commas=${version//./, }
  dotted=${version//./\\.}
else
  commas='[0-9]+, [0-9]+, [0-9]+, [0-9]+'
  dotted='[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+'
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -n "$program" ]; then
  "$windres" -i "$program" -O rc >"$work/back.rc"
else
  (cd "$res" && "$windres" -I "${PINVANE_RC_INCLUDE:?where PinvaneVersion.h is}" pinvane.rc -O res -o "$work/pinvane.res")
  "$windres" -i "$work/pinvane.res" -O rc >"$work/back.rc"
fi

fail=0
expect() {  # expect PATTERN: a line of the decompiled script matches the extended regex
  if ! grep -Eq -- "$1" "$work/back.rc"; then
    echo "missing: $1" >&2
    fail=1
  fi
}

# One language for every resource: windres writes LANGUAGE only where it changes.
langs=$(grep -E '^LANGUAGE' "$work/back.rc" | sort -u)
if [ "$langs" != "LANGUAGE 17, 1" ]; then
  echo "languages: expected only Japanese (17, 1), got: $langs" >&2
  fail=1
fi

expect '^128 14 /\* RT_GROUP_ICON \*/'
expect 'Has 9 elements'
# Group entries in order: sizes 48, 32, 16 (octal 060, 040, 020) at 4, then 8, then 24 bits.
entries=$(grep -E 'Element no [0-9]' "$work/back.rc" | sed -E 's/^ *"(\\[0-7]+)(\\[0-7]+)[^"]*", 1, ([0-9]+),.*/\1 \3/' | tr '\n' ' ')
want='\060 4 \040 4 \020 4 \060 8 \040 8 \020 8 \060 24 \040 24 \020 24 '
if [ "$entries" != "$want" ]; then
  echo "icon group entries: got '$entries', want '$want'" >&2
  fail=1
fi

expect '^1 VERSIONINFO'
expect "^ FILEVERSION $commas\$"
expect "^ PRODUCTVERSION $commas\$"
expect '^ FILEFLAGSMASK 0x3f$'
expect '^ FILEOS 0x4$'
expect '^ FILETYPE 0x1$'
# windres leaves out fields that are 0: flags, subtype and date must not show up.
if grep -Eq '^ (FILEFLAGS|FILESUBTYPE) ' "$work/back.rc"; then
  echo "FILEFLAGS and FILESUBTYPE must be 0" >&2
  fail=1
fi
expect 'BLOCK "000003a4"'
expect "VALUE \"FileVersion\", \"$dotted\""
expect "VALUE \"ProductVersion\", \"$dotted\""
expect 'VALUE "InternalName", "Pinvane\.exe"'
expect 'VALUE "OriginalFilename", "Pinvane\.exe"'
expect 'VALUE "FileDescription", ".*Pinvane.*"'
expect 'VALUE "ProductName", ".*Pinvane.*"'
expect 'VALUE "CompanyName", ".+"'
expect 'VALUE "LegalCopyright", ".+"'
expect 'VALUE "Translation", 0x0, 932'

[ $fail -eq 0 ] && echo "resource script OK"
exit $fail
