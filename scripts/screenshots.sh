#!/usr/bin/env bash
# Screenshots of the wizard: the tour program walks a setup.exe through the whole
# installation (and its uninstaller) inside a Wine virtual desktop, so the windows show
# their title bars as on Windows, and saves every page as build/screenshots/NN-name.png.
#     scripts/screenshots.sh [setup.exe]   (default: the packed sample, else the bare one)
# Without a display it runs under Xvfb. Expects a finished build. SCREENSHOT_DPI=144 takes
# them at another system DPI (the prefix's LogPixels, put back afterwards), on a desktop
# and a screen scaled alike.
set -euo pipefail
source "$(dirname "$0")/common.sh"

setup_exe=${1:-$build_dir/sample/setup.exe}
[ -f "$setup_exe" ] || setup_exe=$build_dir/bin/setup.exe
tour_dir=$build_dir/tour
shots=$build_dir/screenshots
windows_path() { echo "Z:$(realpath "$1")" | tr / '\\'; }
dpi=${SCREENSHOT_DPI:-96}
scaled() { echo $(($1 * dpi / 96)); }

rm -rf "$tour_dir" "$shots"
mkdir -p "$tour_dir" "$shots"
# A copy of its own: the setup program offers its own folder when told nothing else.
cp "$setup_exe" "$tour_dir/setup.exe"

own_display=
cleanup() { stop_wine; [ -n "$own_display" ] && stop_display; return 0; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  XVFB_SCREEN="$(scaled 1024)x$(scaled 768)x24" start_display
  own_display=1
fi

"$build_dir/wine-run" --tool wineboot -i >/dev/null 2>&1 || true
status=0
sh "$project_root/tests/wizard/at_dpi.sh" "$build_dir/wine-run" "$dpi" \
  explorer /desktop=tour,"$(scaled 800)x$(scaled 600)" "$build_dir/bin/wizard_tour.exe" \
  "$(windows_path "$tour_dir/setup.exe")" "$(windows_path "$shots")" || status=$?

for bmp in "$shots"/*.bmp; do
  [ -e "$bmp" ] || continue
  convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
ls -1 "$shots"
if [ "$status" -ne 0 ]; then
  echo "screenshots: the tour ended early (status $status)" >&2
  exit "$status"
fi
