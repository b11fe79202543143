#!/usr/bin/env bash
# The main job: installs what is missing, builds the setup program and the uninstaller.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$project_root/scripts/install-deps.sh"
configure_and_build
echo "Built: $build_dir/bin/setup.exe and $build_dir/bin/uninst.exe"

# The sample setup, packed and started: on this display for a person to walk through;
# without one, the tour walks the whole installation and removal under Xvfb and saves a
# screenshot of every page and message under build/screenshots/.
bash "$project_root/scripts/pack-sample.sh"
if [ -n "${DISPLAY:-}" ]; then
  "$build_dir/wine-run" "$build_dir/sample/setup.exe"
else
  bash "$project_root/scripts/screenshots.sh" "$build_dir/sample/setup.exe"
fi
echo "Sample setup: $build_dir/sample/setup.exe"
