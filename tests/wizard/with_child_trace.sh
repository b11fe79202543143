#!/bin/sh
# Runs a test program of the build's Wine prefix with its stderr in a file: the programs it
# starts write there too, Wine's debug traces included (WINEDEBUG set for them alone). The
# program reads the file through CHILD_TRACE (a Linux path). Where the test fails, the lines
# of the trace that name a DLL outside the system folders are shown.
#     with_child_trace.sh <wine-run> <trace file> <program.exe> [arguments]
wine_run=$1
trace=$2
shift 2
rm -f "$trace"
CHILD_TRACE=$trace "$wine_run" "$@" 2>"$trace"
status=$?
if [ "$status" -ne 0 ]; then
  grep -a 'loaddll\|module:' "$trace" | grep -av 'windows\\\\system32\|windows\\\\winsxs' | head -n 60
  echo "whole trace: $trace"
fi
exit "$status"
