#!/usr/bin/env bash
# The soak run: the program's real window on the simulated chip, under a private Xvfb (or
# offscreen with SOAK_PLATFORM=offscreen), with the pin cycle running for SECONDS while its
# resident memory is sampled every SAMPLE seconds. Prints every sample and a summary line.
# Usage: bench/soak.sh [BUILD_DIR] [SECONDS] [SAMPLE]     (defaults: build 3600 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export PINVANE_SOAK_S=${2:-3600} PINVANE_SOAK_SAMPLE_S=${3:-10}
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work

if [ "${SOAK_PLATFORM:-xcb}" = offscreen ]; then
  trap 'rm -rf "$work"' EXIT
  export QT_QPA_PLATFORM=offscreen
else
  source scripts/xvfb.sh
  start_xvfb "$work"
fi
echo "soak: $PINVANE_SOAK_S s on $QT_QPA_PLATFORM, started $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
"$build/bin/pinvane_soak" --simulate
