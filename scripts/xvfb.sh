# Sourced, not run: start_xvfb WORK [SCREEN] [keep] starts a private Xvfb on a free display (Xvfb
# picks it and writes its number to a pipe), leaves its pid in xvfb_pid and its log in
# WORK/xvfb.log, and points DISPLAY, QT_QPA_PLATFORM and XDG_RUNTIME_DIR (WORK) at it.
# It also sets the script's EXIT trap, stop_xvfb: the program in app_pid (when the script set
# one) and the Xvfb are stopped, the script's own on_exit function runs when it has one, and
# WORK is removed unless "keep" was given.
start_xvfb() {
  local work=$1 screen=${2:-1280x800x24}
  xvfb_work=$work
  [ "${3:-}" = keep ] && xvfb_work=
  trap stop_xvfb EXIT
  exec 3> >(cat >"$work/display")
  # -noreset: by default the server resets when its last client goes, and a client that connects
  # while it does (the next xdotool, the next program, on a busy machine) is refused.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  # It writes the number once it takes connections; a busy machine may take a while.
  for _ in $(seq 600); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=:$(head -1 "$work/display") QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work
}

stop_xvfb() {
  # Either may have ended already; under set -e a failed kill would end the script with status 1.
  if [ -n "${app_pid:-}" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null
  if declare -F on_exit >/dev/null; then on_exit; fi
  [ -n "${xvfb_work:-}" ] && rm -rf "$xvfb_work"
  return 0
}
