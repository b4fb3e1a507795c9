#!/usr/bin/env bash
# Installs the build tree into a scratch root and checks what a Linux desktop needs: the program,
# its desktop entry, icons, AppStream metainfo, udev rule, man page, and the guide with what it
# names.
# Usage: check_install.sh CMAKE BUILD_DIR APP_ID
set -euo pipefail
cmake=$1
build=$2
id=$3
version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
fail=0
problem() { echo "FAIL: $*" >&2; fail=1; }

if ! DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  exit 1
fi

share=$root/usr/share
desktop=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml
rules=$root/usr/lib/udev/rules.d/70-pinvane.rules
doc=$share/doc/pinvane
for f in "$desktop" "$metainfo" "$rules" "$share/man/man1/pinvane.1.gz" "$share/icons/hicolor/scalable/apps/$id.svg" \
         "$doc/copyright" "$doc/changelog.gz" "$doc/README.md"; do
  [ -f "$f" ] || problem "not installed: ${f#"$root"}"
done
# The man pages are installed compressed; read as man reads them.
man=$work/pinvane.1
[ -f "$share/man/man1/pinvane.1.gz" ] && gzip -dc "$share/man/man1/pinvane.1.gz" >"$man"

# What the installed guide names of the pictures and examples is installed beside it.
for ref in $(grep -oE '(docs|sim/scenarios|board/examples)/[A-Za-z0-9_.-]+' "$doc/README.md" | sort -u); do
  case $ref in
    docs/*) f=$doc/$ref ;;
    sim/scenarios/*) f=$doc/examples/scenarios/${ref#sim/scenarios/} ;;
    board/examples/*) f=$doc/examples/boards/${ref#board/examples/} ;;
  esac
  [ -f "$f" ] || problem "README names $ref, which is not installed (${f#"$root"})"
done

# Each hicolor PNG has the size of its folder.
for s in 16 32 48 256; do
  png=$share/icons/hicolor/${s}x${s}/apps/$id.png
  if [ ! -f "$png" ]; then problem "not installed: ${png#"$root"}"; continue; fi
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w x $h" = "$s x $s" ] || problem "${png#"$root"} is $w x $h"
done

if [ -x "$build/bin/pinvane-cli" ]; then
  [ -x "$root/usr/bin/pinvane-cli" ] || problem "not installed: /usr/bin/pinvane-cli"
  [ -f "$share/man/man1/pinvane-cli.1.gz" ] || problem "not installed: /usr/share/man/man1/pinvane-cli.1.gz"
  # The example board file, as installed, fits the simulated loopback board.
  example=$share/doc/pinvane/examples/boards/sim-loopback.toml
  if [ ! -f "$example" ]; then
    problem "not installed: ${example#"$root"}"
  elif ! out=$("$build/bin/pinvane-cli" --simulate --board="$example" get SDA 2>&1) || [ "$out" != '"SDA"(L1)=active' ]; then
    problem "the installed example board file does not fit the simulated board: $out"
  fi
fi
if [ -x "$build/bin/pinvane" ]; then
  [ -x "$root/usr/bin/pinvane" ] || problem "not installed: /usr/bin/pinvane"
else
  echo "note: pinvane is not built, so only its data files were checked"
fi

# The desktop entry: valid, and naming what was installed.
if [ -f "$desktop" ]; then
  out=$(desktop-file-validate "$desktop" 2>&1) || problem "desktop-file-validate: $out"
  [ -z "$out" ] || problem "desktop-file-validate: $out"
  grep -qx "Exec=pinvane --watch-devices --any-port" "$desktop" ||
    problem "desktop entry must run pinvane with its list following the devices and each port as it is"
  grep -qx "Icon=$id" "$desktop" || problem "desktop entry must use the icon $id"
fi

# The metainfo: valid without the network, and tied to the desktop entry.
if [ -f "$metainfo" ]; then
  out=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1) || problem "appstreamcli validate: $out"
  grep -q "<id>$id</id>" "$metainfo" || problem "metainfo id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    problem "metainfo does not launch $id.desktop"
  grep -q "<release version=\"$version\"" "$metainfo" || problem "metainfo lacks release $version"
fi

# The udev rule: only uaccess tags, one line per product id of vendor 0403.
if [ -f "$rules" ]; then
  ids=()
  while IFS= read -r line; do
    case $line in '' | '#'*) continue ;; esac
    re='^SUBSYSTEM=="usb", ATTR\{idVendor\}=="0403", ATTR\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess"$'
    if [[ $line =~ $re ]]; then
      ids+=("${BASH_REMATCH[1]}")
    else
      problem "udev rule line not of the expected form: $line"
    fi
  done <"$rules"
  got=$(printf '%s\n' "${ids[@]}" | sort | tr '\n' ' ')
  [ "$got" = "6001 6010 6011 6014 6015 6040 6041 6042 6043 6044 6045 6046 6047 6048 " ] || problem "udev product ids: $got"
fi

# The man page: renders without warnings, has its sections, and documents every option.
if [ -f "$man" ]; then
  if command -v groff >/dev/null; then
    out=$(groff -man -Tutf8 -ww -z "$man" 2>&1) || problem "groff: $out"
    [ -z "$out" ] || problem "groff warnings: $out"
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' FILES NOTES 'SEE ALSO'; do
    grep -q "^\.SH $section\$" "$man" || problem "man page lacks section $section"
  done
  grep -q 'ftdi_sio' "$man" || problem "man page does not say what to do about ftdi_sio"
  options="--driver --simulate --help --version"
  if [ -x "$root/usr/bin/pinvane" ]; then
    # Whatever the program's own help lists must be in the man page too.
    options=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/pinvane" --help 2>/dev/null |
              grep -oE -- '--[a-z][a-z-]*' | sort -u) || options="--driver --simulate --help --version"
  fi
  for opt in $options; do
    grep -q -- "${opt//-/\\\\-}" "$man" || problem "man page does not document $opt"
  done
fi

[ $fail -eq 0 ] && echo "installed files OK"
exit $fail
