#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine and Xvfb.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$project_root/scripts/install-deps.sh"
configure_and_build

cleanup() { set +e; stop_wine; stop_display; }
trap cleanup EXIT
start_display

cd "$build_dir"
ctest --output-on-failure --timeout 900 "$@"
