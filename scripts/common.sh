# Shared by the project's scripts: configure and build, and a private X display.
# Sourced, not run.

project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$project_root/build}

configure_and_build() {
  cmake -S "$project_root" -B "$build_dir" \
        -DCMAKE_TOOLCHAIN_FILE="$project_root/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
  cmake --build "$build_dir" -j2
}

# Starts Xvfb on a free display number and exports DISPLAY; stop_display ends it.
# XVFB_SCREEN gives another screen size (default 1024x768x24).
start_display() {
  local fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$fd_file" ] && break
    sleep 0.1
  done
  if [ ! -s "$fd_file" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$fd_file")"
  rm -f "$fd_file"
}

stop_display() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}

# Ends every Wine process of the build's prefixes (the fault tests have one of their own).
stop_wine() {
  [ -x "$build_dir/wine-run" ] || return 0
  "$build_dir/wine-run" --stop
  [ -d "$build_dir/wine/prefix-faults" ] && WINE_RUN_PREFIX="$build_dir/wine/prefix-faults" "$build_dir/wine-run" --stop
  return 0
}
