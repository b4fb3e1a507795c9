# Comparing pictures of the running window, for the end-to-end scripts of both platforms.
# The caller defines shot X Y W H NAME (a picture of a control's rectangle into $work/NAME.png),
# and may define fail MESSAGE; change_tries sets how many 0.1 s retakes changes allows.

# differs A B: true when the pictures differ in any pixel.
differs() {
  local pixels
  pixels=$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1) || true
  if ! [[ "$pixels" =~ ^[0-9]+$ ]]; then
    if declare -F fail >/dev/null; then fail "cannot compare $1 and $2: $pixels"; fi
    echo "cannot compare $1 and $2: $pixels"
    exit 1
  fi
  [ "$pixels" != 0 ]
}
# changes X Y W H BEFORE NAME: retakes NAME until it differs from BEFORE; false when it has not.
changes() {
  for _ in $(seq "${change_tries:-100}"); do
    shot "$1" "$2" "$3" "$4" "$6"
    differs "$5" "$6" && return 0
    sleep 0.1
  done
  return 1
}
# settles X Y W H NAME: takes NAME once two pictures 0.2 s apart agree (within about 10 s).
settles() {
  shot "$1" "$2" "$3" "$4" "$5"
  for _ in $(seq 50); do
    sleep 0.2
    shot "$1" "$2" "$3" "$4" "$5-next"
    differs "$5" "$5-next" || return 0
    cp "$work/$5-next.png" "$work/$5.png"
  done
  return 1
}
