#!/bin/sh
# The runner of the test programs (wine-run) fails a program cut short, whatever its exit
# code, and ends a hung one at WINE_RUN_LIMIT with its threads shown.
#     check_runner.sh <wine-run> <cut_short.exe>
wine_run=$1
program=$2
fail() { echo "FAIL: $*"; printf "%s\n" "$output"; exit 1; }

output=$("$wine_run" "$program" 2>&1) && fail "a program that ended mid-test passed"
printf "%s\n" "$output" | grep -q "ended before its last test had run" || fail "no word of the cut"

output=$(CUT_SHORT_HANG=1 WINE_RUN_LIMIT=5 "$wine_run" "$program" 2>&1) && fail "a hung program passed"
printf "%s\n" "$output" | grep -q "still running after 5 s" || fail "no word of the hang"
printf "%s\n" "$output" | grep -qi "Backtracing for thread .*cut_short" || fail "no threads of the hung program"
printf "%s\n" "$output" | grep -q " in cut_short (" || fail "the hung thread's frames are missing"
echo ok
