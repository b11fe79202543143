#!/usr/bin/env bash
# Builds the byte-format fuzzers natively (clang, libFuzzer, ASan, UBSan) and runs each for
# a bounded time: scripts/fuzz.sh [seconds per target, default 300]. Prints executions and
# findings per target; exits non-zero when a target found a fault.
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-300}
fuzz_build="${FUZZ_BUILD_DIR:-$build_dir/fuzz}"

bash "$project_root/scripts/install-deps.sh" >/dev/null
CXX=clang++ cmake -S "$project_root/fuzz" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$fuzz_build" -j2 >/dev/null

status=0
for fuzzer in "$fuzz_build"/*_fuzzer; do
  name=$(basename "$fuzzer" _fuzzer)
  corpus="$fuzz_build/corpus/$name"
  mkdir -p "$corpus" "$fuzz_build/findings/$name"
  cp -n "$project_root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  log="$fuzz_build/$name.log"
  if "$fuzzer" "$corpus" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
       -artifact_prefix="$fuzz_build/findings/$name/" >"$log" 2>&1; then
    result="0 findings"
  else
    result="FINDING (see $log and $fuzz_build/findings/$name/)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  printf '%-22s %12s executions in %ss, %s\n' "$name" "$runs" "$seconds" "$result"
done
exit $status
