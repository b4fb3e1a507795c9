#!/usr/bin/env bash
# Runs the icon generator afresh and compares its outputs with the committed files, so an edit
# to the generator cannot leave stale pictures behind.
# Usage: check_icon_outputs.sh PYTHON RES_DIR
set -euo pipefail
python=$1
res=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$python" "$res/icon/make_icon.py" --out "$work"
status=0
while IFS= read -r -d '' made; do
  rel=${made#"$work"/}
  if ! cmp -s "$made" "$res/$rel"; then
    echo "differs from a fresh run of res/icon/make_icon.py: res/$rel" >&2
    status=1
  fi
done < <(find "$work" -type f -print0)
[ $status -eq 0 ] && echo "icon outputs match the generator"
exit $status
