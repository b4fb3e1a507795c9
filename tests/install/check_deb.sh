#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks its control data and maintainer scripts,
# lints it, unpacks it into a scratch root and starts the program from there.
# Usage: check_deb.sh CPACK BUILD_DIR VERSION
# Exits 77 (skipped) while the program itself is not built.
set -euo pipefail
cpack=$1
build=$2
version=$3
if [ ! -x "$build/bin/pinvane" ]; then
  echo "skipped: pinvane is not built yet"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "FAIL: $*" >&2; fail=1; }

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
debs=("$work"/out/pinvane_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no pinvane_${version}_<arch>.deb" >&2; ls "$work/out" >&2; exit 1; }
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = pinvane ] || problem "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || problem "Version: $(field Version)"
[ "$(field Section)" = electronics ] || problem "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || problem "no Maintainer"
[[ "$(field Recommends)" == *fonts-ipafont-gothic* ]] || problem "Recommends: $(field Recommends)"

# Every library the program links directly must come from a package it depends on.
depends=$(field Depends)
objdump -p "$build/bin/pinvane" "$build/bin/pinvane-cli" | awk '$1 == "NEEDED" {print $2}' | sort -u >"$work/needed"
ldd "$build/bin/pinvane" "$build/bin/pinvane-cli" >"$work/ldd" 2>/dev/null || true
while IFS= read -r lib; do
  path=$(awk -v l="$lib" '$1 == l && $3 ~ /^\// {print $3}' "$work/ldd")
  [ -n "$path" ] || continue
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null || true)
  pkg=${owner%%:*}
  [ -n "$pkg" ] || continue
  [[ ", $depends," == *", $pkg "* || ", $depends," == *", $pkg,"* || "$depends" == *"| $pkg"* ]] ||
    problem "links $lib from $pkg, which Depends ($depends) leaves out"
done <"$work/needed"

# The payload: the same files the install rules put in place.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/bin/pinvane /usr/bin/pinvane-cli /usr/share/man/man1/pinvane-cli.1.gz /usr/share/applications/io.github.pinvane.Pinvane.desktop \
         /usr/share/metainfo/io.github.pinvane.Pinvane.metainfo.xml /usr/lib/udev/rules.d/70-pinvane.rules \
         /usr/share/man/man1/pinvane.1.gz /usr/share/icons/hicolor/scalable/apps/io.github.pinvane.Pinvane.svg \
         /usr/share/doc/pinvane/copyright /usr/share/doc/pinvane/changelog.gz \
         /usr/share/icons/hicolor/16x16/apps/io.github.pinvane.Pinvane.png \
         /usr/share/icons/hicolor/256x256/apps/io.github.pinvane.Pinvane.png \
         /usr/share/bash-completion/completions/pinvane-cli /usr/share/bash-completion/completions/pinvane; do
  grep -qx -- "$f" "$work/contents" || problem "package lacks $f"
done

# The postinst reloads udev when it can and never fails the install when it cannot.
dpkg-deb -e "$deb" "$work/control"
postinst=$work/control/postinst
if [ ! -x "$postinst" ]; then
  problem "package has no executable postinst"
else
  mkdir -p "$work/fake"
  cat >"$work/fake/udevadm" <<FAKE
#!/bin/sh
echo "\$*" >>"$work/udevadm.calls"
exit \${FAKE_STATUS:-0}
FAKE
  chmod +x "$work/fake/udevadm"
  PATH=$work/fake:/usr/bin:/bin sh "$postinst" configure || problem "postinst failed with a working udevadm"
  grep -qx 'control --reload-rules' "$work/udevadm.calls" || problem "postinst did not reload the rules"
  grep -q '^trigger' "$work/udevadm.calls" || problem "postinst did not trigger the devices"
  FAKE_STATUS=1 PATH=$work/fake:/usr/bin:/bin sh "$postinst" configure ||
    problem "postinst failed when udevadm fails (as in a container)"
  PATH=$work/nowhere /bin/sh "$postinst" configure || problem "postinst failed without udevadm"
fi

# Started from the unpacked package, outside any desktop session.
dpkg-deb -x "$deb" "$work/root"
set +e
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/pinvane" --version 2>"$work/stderr")
status=$?
set -e
[ $status -eq 0 ] || { problem "pinvane --version exited $status"; cat "$work/stderr" >&2; }
[ "$out" = "pinvane $version" ] || problem "pinvane --version printed '$out'"
out=$("$work/root/usr/bin/pinvane-cli" --simulate -d 0 get --numeric L0 2>&1) || problem "pinvane-cli from the package: $out"
[ "$out" = "1" ] || problem "pinvane-cli get printed '$out'"

# Debian's own check: no error, no warning, and none of the hints it gives for hardening and
# stripping. Where lintian is not installed (scripts/deps installs it) this part is left out.
if command -v lintian >/dev/null; then
  lintian --info --fail-on error,warning,info "$deb" >"$work/lintian.log" 2>&1 ||
    problem "lintian: $(grep -v '^running with root' "$work/lintian.log")"
else
  echo "note: lintian is not installed, so the package was not linted"
fi

[ $fail -eq 0 ] && echo "package $(basename "$deb") OK"
exit $fail
