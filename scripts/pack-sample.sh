#!/usr/bin/env bash
# Installs what is missing, builds everything, then packs the sample application into build/sample/setup.exe.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$project_root/scripts/install-deps.sh"
configure_and_build

# The packer reads the project and its files from one folder: gather them there.
staging=$build_dir/sample/files
rm -rf "$staging"
mkdir -p "$staging"
cp -r "$project_root/sample/bonjour.project" "$project_root/sample/lisez-moi.txt" \
      "$project_root/sample/docs" "$staging/"
cp "$build_dir/bin/bonjour.exe" "$staging/"

# Wine sees the Linux file system as drive Z:.
"$build_dir/wine-run" "$build_dir/bin/packer.exe" "Z:$staging/bonjour.project" \
                      "Z:$build_dir/sample/setup.exe"
