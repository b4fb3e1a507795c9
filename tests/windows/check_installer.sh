#!/usr/bin/env bash
# The Windows bundle as a Windows user meets it, under wine: the zip holds both programs, the
# Qt and MinGW DLLs and the licences; the installer installs silently (/S), with a Start-menu
# shortcut and an uninstaller; the installed Pinvane.exe opens its window and pinvane-cli.exe
# lists the simulated chip; the uninstaller (/S) leaves nothing behind, files or registry.
# Usage: check_installer.sh ZIP INSTALLER   (WINEPREFIX and DISPLAY set, as scripts/test-windows has them)
set -uo pipefail
zip=$1
installer=$2
drive=$WINEPREFIX/drive_c
fail=0
problem() { echo "FAIL: $*" >&2; fail=1; }
work=$(mktemp -d)
app_pid=
on_exit() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  rm -rf "$work"
}
trap on_exit EXIT

# The zip: one folder with everything a Windows user needs to run either program.
unzip -Z1 "$zip" >"$work/zip" || problem "unzip cannot read $zip"
top=$(head -1 "$work/zip" | cut -d/ -f1)
for f in bin/Pinvane.exe bin/pinvane-cli.exe bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll \
         bin/platforms/qwindows.dll bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll bin/libwinpthread-1.dll \
         licenses/Pinvane-LICENSE.txt licenses/COPYRIGHT.txt licenses/LGPL-3.txt licenses/MinGW-GCC-runtime.txt; do
  grep -qxF "$top/$f" "$work/zip" || problem "the zip lacks $f"
done

# Where the installer puts it, and what it leaves in the Start menu and the registry.
dir=$drive/Program\ Files/Pinvane
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pinvane'
shortcuts() { find "$drive" -path '*Start Menu/Programs/Pinvane*' 2>/dev/null; }
[ ! -e "$dir" ] || problem "an earlier install is still there"

wine "$installer" /S >"$work/install.log" 2>&1 || problem "the installer exited $?: $(cat "$work/install.log")"
wineserver --wait || true
for f in bin/Pinvane.exe bin/pinvane-cli.exe bin/Qt6Widgets.dll bin/platforms/qwindows.dll licenses/LGPL-3.txt Uninstall.exe; do
  [ -f "$dir/$f" ] || problem "not installed: $f"
done
shortcuts | grep -q 'Pinvane\.lnk$' || problem "no Start-menu shortcut: $(shortcuts)"
wine reg query "$key" >/dev/null 2>&1 || problem "no uninstall entry in the registry"

# The installed programs run: the window opens, the command line lists the simulated chip.
(cd "$dir/bin" && exec wine ./Pinvane.exe --simulate) >"$work/window.log" 2>&1 &
app_pid=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Pinvane$' | head -1) || true
if [ -z "$wid" ]; then
  problem "the installed Pinvane.exe showed no window: $(cat "$work/window.log")"
else
  timeout 5 xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
  xdotool key Escape
  status=0
  for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$app_pid" || status=$?
  [ "$status" -eq 0 ] || problem "the installed Pinvane.exe ended with status $status"
fi
app_pid=
out=$(cd "$dir/bin" && wine ./pinvane-cli.exe --simulate detect 2>&1) || problem "pinvane-cli.exe --simulate detect: $out"
[[ $out == *'"Sim 1 FT232H loop"'* ]] || problem "pinvane-cli.exe --simulate detect printed: $out"
wineserver --wait || true

# The uninstaller copies itself away and removes everything, itself included.
wine "$dir/Uninstall.exe" /S >"$work/uninstall.log" 2>&1 || problem "the uninstaller exited $?"
wineserver --wait || true
for _ in $(seq 100); do [ -e "$dir" ] || break; sleep 0.1; done
[ ! -e "$dir" ] || problem "left behind: $(cd "$dir" && find . | head -20)"
[ -z "$(shortcuts)" ] || problem "Start-menu entries left behind: $(shortcuts)"
! wine reg query "$key" >/dev/null 2>&1 || problem "the uninstall entry is still in the registry"
! wine reg query 'HKLM\Software\The Pinvane developers\Pinvane' >/dev/null 2>&1 ||
  problem "the installer's own registry key is still there"

[ $fail -eq 0 ] && echo "Windows zip and installer OK"
exit $fail
