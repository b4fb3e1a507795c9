# Sourced, not run: start_xvfb WORK [SCREEN] starts a private Xvfb on a free display (Xvfb picks
# it and writes its number to a pipe), leaves its pid in xvfb_pid and its log in WORK/xvfb.log,
# and points DISPLAY, QT_QPA_PLATFORM and XDG_RUNTIME_DIR (WORK) at it. The caller kills it.
start_xvfb() {
  local work=$1 screen=${2:-1280x800x24}
  exec 3> >(cat >"$work/display")
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=:$(head -1 "$work/display") QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work
}
