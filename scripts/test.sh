#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine and Xvfb.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$project_root/scripts/install-deps.sh"
configure_and_build

cleanup() {
  set +e
  stop_wine
  stop_display
  xvfb_pid=$faults_xvfb_pid stop_display
}
trap cleanup EXIT
# Two displays: the fault tests run in a prefix of their own beside the others (two at a
# time), each prefix's windows on its own display.
faults_xvfb_pid=
start_display
export WINE_RUN_PREFIX_DISPLAY=$DISPLAY
faults_xvfb_pid=$xvfb_pid
start_display

cd "$build_dir"
# A test program still running after this long is shown hung and ended (cmake/wine-run.in),
# before the tests' own limits (600 s and more) end it silently.
export WINE_RUN_LIMIT=${WINE_RUN_LIMIT:-570}
ctest --output-on-failure --timeout 900 -j2 "$@"
