#!/bin/sh
# Runs pytest on a folder with a runtime folder of its own, so that the sessions of this run
# never meet another run's. Usage: run-pytest.sh PYTHON3 FOLDER
set -u
runtime=$(mktemp -d) || exit 1
XDG_RUNTIME_DIR=$runtime "$1" -m pytest -q -p no:cacheprovider "$2"
status=$?
rm -rf "$runtime"
exit $status
