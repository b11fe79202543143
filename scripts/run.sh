#!/usr/bin/env bash
# The main job: installs what is missing, builds the setup program and the uninstaller.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$project_root/scripts/install-deps.sh"
configure_and_build
echo "Built: $build_dir/bin/setup.exe and $build_dir/bin/uninst.exe"

# The sample setup, packed and started: on this display, or on a private one.
bash "$project_root/scripts/pack-sample.sh"
if [ -n "${DISPLAY:-}" ]; then
  "$build_dir/wine-run" "$build_dir/sample/setup.exe"
else
  # Nobody can answer a window on a private display: give the setup a while, then end it.
  trap 'stop_wine; stop_display' EXIT
  start_display
  "$build_dir/wine-run" "$build_dir/sample/setup.exe" &
  setup_pid=$!
  for _ in $(seq 1 60); do
    kill -0 "$setup_pid" 2>/dev/null || break
    sleep 1
  done
  if kill -0 "$setup_pid" 2>/dev/null; then
    echo "sample setup still waiting for a user after 60 s; ending it"
  fi
fi
echo "Sample setup: $build_dir/sample/setup.exe"
