#!/usr/bin/env bash
# The benchmark's work counts, which do not depend on how busy the machine is: for each
# measured program (our setup.exe, the limit, uninst.exe, the delete loop) and for the
# Wine server's share of its run, the system calls by kind and the bytes of its file reads
# and writes (strace), its page faults and context switches (perf software events, every
# event counted). Each program runs twice under each counter, on the same payloads as the
# timing runs, from the same state (C:\bench empty); the table shows both runs and how far
# apart they are.
#     bash bench/counts.sh           256 MiB/20 files, 10,000 and 1,000 files (~20 min)
#     bash bench/counts.sh --quick   32 MiB/20 files, 1,000 and 100 files
# Results: build/bench/counts<run>.txt (raw) and the table on stdout (build/bench/counts.md).
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

quick=
for arg in "$@"; do
  case $arg in
    --quick) quick=--quick ;;
    *) echo "usage: bench/counts.sh [--quick]" >&2; exit 2 ;;
  esac
done

bash "$project_root/scripts/install-deps.sh"
command -v strace >/dev/null && command -v perf >/dev/null ||
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq strace linux-perf >/dev/null; }
configure_and_build >/dev/null
source "$project_root/bench/session.sh"

python3 "$project_root/bench/payloads.py" "$bench/payloads" "$(win "$bench/payloads")" $quick
payloads="large small small1k"
for p in $payloads; do
  dir=$bench/payloads/$p
  # Made again when older than the payload (a quick run's, or a full run's) or the programs.
  [ "$dir/setup.exe" -nt "$dir/stamp" ] && [ "$dir/setup.exe" -nt "$bin/setup.exe" ] ||
    (cd "$dir" && "$bin/packer" bench.project setup.exe >/dev/null)
  [ "$dir/limit.exe" -nt "$dir/stamp" ] && [ "$dir/limit.exe" -nt "$bin/bench_limit.exe" ] ||
    run "$bin/bench_limit.exe" make "$(win "$dir/files.txt")" "$(win "$dir/limit.exe")"
done
# What an installation does beyond its files: the same setup with a one-byte payload.
one=$bench/counts-one
mkdir -p "$one/source"
printf x >"$one/source/un.txt"
printf 'AppName = Bench_one\nDisplayName = Bench one\nBaseFolder = C:\\bench\nSubFolder = ours\nGroupName = Bench\nFolderEditable = yes\nNoShortcuts = yes\nGroupEditable = no\nShowMenuChoices = no\nSpareOption = no\nClosingString = Fin\nFile = source\\un.txt\n' >"$one/one.project"
(cd "$one" && "$bin/packer" one.project one.exe >/dev/null)

# The session's Wine server: the one whose folder belongs to this prefix.
prefix=$build_dir/wine/prefix
server_folder=$(printf 'server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
server_pid=
for pid in $(pgrep -f wineserver); do
  [ "$(basename "$(readlink "/proc/$pid/cwd" 2>/dev/null)")" = "$server_folder" ] && server_pid=$pid
done
[ -n "$server_pid" ] || { echo "counts: the session's Wine server was not found" >&2; exit 1; }
export BENCH_POLL_MS=200  # few looks of the driver's own at the programs: see driver.cpp

trace=$bench/trace
mkdir -p "$trace"
# Runs one command under a counter, and the Wine server under the same counter meanwhile;
# appends the counts of `programs` (name=label) and the server's share of each to $results
# (its calls while serving that program; its page faults and context switches over the
# whole run, under `server_label`).
counted() {  # strace|perf payload "programs" server-label command...
  local counter=$1 payload=$2 programs=$3 server_label=$4
  shift 4
  local watcher
  if [ "$counter" = strace ]; then
    strace -f -y -s 200 -qq -o "$trace/server" -p "$server_pid" & watcher=$!
    sleep 1  # attached
    strace -f -y -s 200 -qq -o "$trace/program" "$@" >/dev/null 2>&1 || echo "   failed: $*" >&2
  else
    perf record -q -c 1 -e page-faults,context-switches -o "$trace/server.data" -p "$server_pid" \
      >/dev/null 2>&1 & watcher=$!
    sleep 1
    perf record -q -c 1 -e page-faults,context-switches -o "$trace/program.data" -- "$@" \
      >/dev/null 2>&1 || echo "   failed: $*" >&2
  fi
  kill -INT "$watcher"
  wait "$watcher" || true
  if [ "$counter" = perf ]; then
    for side in server program; do
      perf script -i "$trace/$side.data" --show-task-events -F comm,pid,tid,event 2>/dev/null >"$trace/$side"
    done
  fi
  # shellcheck disable=SC2086  # a list of programs
  python3 "$project_root/bench/counts.py" "$counter" "$trace/program" "$payload" $programs >>"$results"
  if [ "$counter" = strace ]; then
    # shellcheck disable=SC2086
    python3 "$project_root/bench/counts.py" server "$trace/server" "$trace/program" "$payload" $programs >>"$results"
  else  # the server's faults and switches while the program ran, whoever it served
    python3 "$project_root/bench/counts.py" perf "$trace/server" "$payload" "*=$server_label" >>"$results"
  fi
}

driver_exe=$bin/bench_driver.exe
wine_run=$build_dir/wine-run
for round in 1 2; do
  results=$bench/counts$round.txt
  : >"$results"
  echo "== counting, run $round"
  for counter in strace perf; do
    for p in $payloads; do
      dir=$bench/payloads/$p
      fresh
      counted "$counter" "$p" "limit.exe=limit" server_limit \
        "$wine_run" "$driver_exe" run "$dir/limit.exe" write 'C:\bench\limit'
      counted "$counter" "$p" "limit.exe=delete" server_delete \
        "$wine_run" "$driver_exe" run "$dir/limit.exe" delete 'C:\bench\limit'
      fresh
      counted "$counter" "$p" "setup.exe=ours bench_driver.exe=driver_ours" server_ours \
        "$wine_run" "$driver_exe" setup "$(win "$dir/setup.exe")" "Bench_$p" 'C:\bench\ours'
      counted "$counter" "$p" "uninst.exe=uninst cmd.exe=uninst_batch bench_driver.exe=driver_uninst" \
        server_uninst "$wine_run" "$driver_exe" uninstall 'C:\bench\ours\uninst.exe' "Bench $p"
    done
    fresh
    counted "$counter" one "one.exe=ours bench_driver.exe=driver_ours" server_ours \
      "$wine_run" "$driver_exe" setup "$(win "$one/one.exe")" Bench_one 'C:\bench\ours'
    counted "$counter" one "uninst.exe=uninst cmd.exe=uninst_batch" server_uninst \
      "$wine_run" "$driver_exe" uninstall 'C:\bench\ours\uninst.exe' "Bench one"
    echo "   $counter done"
  done
done
fresh

python3 "$project_root/bench/counts_table.py" "$bench/counts1.txt" "$bench/counts2.txt" $quick |
  tee "$bench/counts.md"
