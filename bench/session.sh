# The benchmark's session, sourced by bench/run.sh (times) and bench/counts.sh (work
# counts) once the build is done: the file system the runs write into, a display, one
# Wine server for the whole session, and the helpers that run the programs.
bench=$build_dir/bench
bin=$build_dir/bin
drive_c=$build_dir/wine/prefix/drive_c
# The measured runs write into C:\bench, a file system in memory where the machine allows
# one (tmpfs): what they time is then the programs' work, not a virtual disk's journal
# commits, which stalled runs of this machine's disk by seconds at random. The programs
# and payloads they read stay on the disk, in the page cache (see settle), and so does
# the installation journal.
mkdir -p "$drive_c/bench"
bench_on_tmpfs=0
if mountpoint -q "$drive_c/bench" || mount -t tmpfs -o size=2g tmpfs "$drive_c/bench" 2>/dev/null; then
  bench_on_tmpfs=1
else
  echo "note: no tmpfs could be mounted on C:\bench; the runs write to the disk" >&2
fi
cleanup() {
  set +e
  stop_wine
  stop_display
  [ "$bench_on_tmpfs" = 1 ] && umount "$drive_c/bench"
}
trap cleanup EXIT
start_display
# One Wine server for the whole run, so that no measured program pays for starting one.
"$build_dir/wine-run" --tool wineserver -p

win() { echo "Z:${1//\//\\}"; }
run() { "$build_dir/wine-run" "$@" 2>/dev/null | tr -d '\r'; }
# A failed measurement is reported and left out of the figures; the run goes on.
driver() {
  "$build_dir/wine-run" "$bin/bench_driver.exe" "$@" 2>/dev/null | tr -d '\r' ||
    echo "   failed (${PIPESTATUS[0]}): $*" >&2
}

# Xvfb has no window manager: Wine then waits two seconds for every closed top-level
# window of a "managed" program, a cost no desktop has. Our programs run unmanaged.
for program in setup.exe unchecked.exe uninst.exe one.exe huge.exe; do
  run reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\X11 Driver" /v Managed /d N /f >/dev/null
done
# Every measured run starts with C:\bench empty and earlier writes flushed.
fresh() { find "$drive_c/bench" -mindepth 1 -delete; sync; }
