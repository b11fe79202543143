#!/bin/sh
# Runs a test program of the build's Wine prefix with the system DPI set to the given value
# (LogPixels of HKCU\Control Panel\Desktop, read by every program that starts), and puts
# back what the prefix held before, whatever the result. EXPECTED_DPI tells the program.
#     at_dpi.sh <wine-run> <dpi> <program.exe> [arguments]
wine_run=$1
dpi=$2
shift 2
key='HKCU\Control Panel\Desktop'

# "LogPixels    REG_DWORD    0x90", or nothing when the value is absent.
previous=$("$wine_run" reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' |
           awk '$1 == "LogPixels" { print $3 }')
restore() {
  if [ -n "$previous" ]; then
    "$wine_run" reg add "$key" /v LogPixels /t REG_DWORD /d "$((previous))" /f
  else
    "$wine_run" reg delete "$key" /v LogPixels /f
  fi >/dev/null 2>&1
}
trap restore EXIT
"$wine_run" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || exit 1
EXPECTED_DPI=$dpi "$wine_run" "$@"
