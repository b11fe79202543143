#!/usr/bin/env bash
# The main job: installs what is missing, builds the setup program and the uninstaller.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$project_root/scripts/install-deps.sh"
configure_and_build
echo "Built: $build_dir/bin/setup.exe and $build_dir/bin/uninst.exe"

# Screenshots of every page of the wizard, under build/screenshots/.
bash "$project_root/scripts/screenshots.sh"
