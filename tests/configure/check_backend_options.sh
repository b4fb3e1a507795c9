#!/usr/bin/env bash
# The backend options at configure time, in scratch trees of the core alone: a backend asked for
# with ON that cannot be built stops configure with the reason; left to AUTO it is not built and
# the summary says why; OFF leaves it out and says so. A driver row registered too late is an error.
# Usage: check_backend_options.sh SOURCE_DIR SCRATCH_DIR
set -uo pipefail
source=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
failed=0
configure() {  # configure NAME [cmake options...]: output in $scratch/NAME.log, status returned
  local name=$1
  shift
  cmake -S "$source" -B "$scratch/$name" -DPINVANE_BUILD_UI=OFF -DPINVANE_BUILD_TESTS=OFF \
    -DPINVANE_BUILD_BENCH=OFF "$@" >"$scratch/$name.log" 2>&1
}
expect() {  # expect NAME TEXT: the log of NAME holds TEXT
  if ! grep -qF -- "$2" "$scratch/$1.log"; then
    echo "FAILED: $1: no \"$2\" in:" >&2
    cat "$scratch/$1.log" >&2
    failed=1
  fi
}

# No libftdi1 or libusb development files: pkg-config looks in an empty folder.
mkdir -p "$scratch/no-pc"
if PKG_CONFIG_LIBDIR=$scratch/no-pc configure libftdi-on -DPINVANE_LIBFTDI=ON; then
  echo "FAILED: PINVANE_LIBFTDI=ON without libftdi1 configured" >&2
  failed=1
fi
expect libftdi-on "PINVANE_LIBFTDI=ON, but pkg-config finds no development files of libftdi1"

PKG_CONFIG_LIBDIR=$scratch/no-pc configure libftdi-auto || { echo "FAILED: AUTO without libftdi1" >&2; failed=1; }
expect libftdi-auto "-- pinvane:   driver libftdi  not built: pkg-config finds no development files"
expect libftdi-auto "(PINVANE_LIBFTDI=AUTO)"
expect libftdi-auto "-- pinvane:   driver d2xx     built"

configure off -DPINVANE_LIBFTDI=OFF -DPINVANE_D2XX=off || { echo "FAILED: both OFF" >&2; failed=1; }
expect off "-- pinvane:   driver libftdi  not built: switched off (PINVANE_LIBFTDI=OFF)"
expect off "-- pinvane:   driver d2xx     not built: switched off (PINVANE_D2XX=OFF)"
expect off "-- pinvane:   driver sim      built"

# With the development files as installed, AUTO builds it.
configure found || { echo "FAILED: AUTO with libftdi1" >&2; failed=1; }
expect found "-- pinvane:   driver libftdi  built: libftdi1 "

# A row that comes after driver/table made the table stops configure instead of going missing.
cat >"$scratch/late-row.cmake" <<SCRIPT
include("$source/cmake/DriverRows.cmake")
set_property(GLOBAL PROPERTY PINVANE_DRIVER_TABLE_MADE TRUE)
pinvane_driver_row(pinvane_null NullDriverRow.cpp kNullDriverRow null)
SCRIPT
if cmake -P "$scratch/late-row.cmake" >"$scratch/late-row.log" 2>&1; then
  echo "FAILED: a late driver row passed" >&2
  failed=1
fi
expect late-row "The driver row kNullDriverRow (null) comes after driver/table made the"

[ $failed -eq 0 ] && rm -rf "$scratch"
exit $failed
