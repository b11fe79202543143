#!/usr/bin/env bash
# The benchmark, run on demand (never by ctest): our setup.exe, uninst.exe and packer
# against the raw-write limit, a plain delete loop, a plain copy and an uncompressed NSIS
# installer, on generated payloads; and our extraction with its checks against the same
# setup without its checksum table; beside them, a native yardstick of the machine's own
# steadiness. Programs take turns at going first, and each run starts from the same state
# (see settle). Every figure is a ratio within this one run, over
# several repetitions (minimum and median), and each program's spread (median / minimum) is shown.
#     bash bench/run.sh            256 MiB + 10,000 + 1,000 files, 15 repetitions (~25 min)
#     bash bench/run.sh --quick    32 MiB + 1,000 + 100 files, 2 repetitions
#     bash bench/run.sh --payloads=large   only the installs of these payloads (large small small1k)
# Results: build/bench/results.txt (raw) and the table on stdout (build/bench/table.txt).
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

quick=
reps=15
payloads="large small small1k"
only=
for arg in "$@"; do
  case $arg in
    --quick) quick=--quick; reps=2 ;;
    --reps=*) reps=${arg#--reps=} ;;
    --payloads=*) payloads=${arg#--payloads=}; only=yes ;;
    *) echo "usage: bench/run.sh [--quick] [--reps=N] [--payloads=\"large small small1k\"]" >&2; exit 2 ;;
  esac
done

bash "$project_root/scripts/install-deps.sh"
command -v makensis >/dev/null && command -v python3 >/dev/null && [ -x /usr/bin/time ] ||
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nsis python3 time >/dev/null; }
configure_and_build >/dev/null

source "$project_root/bench/session.sh"
results=$bench/results.txt
mkdir -p "$bench"
: >"$results"
echo "state_tmpfs bench $bench_on_tmpfs" >>"$results"

python3 "$project_root/bench/payloads.py" "$bench/payloads" "$(win "$bench/payloads")" $quick
# Free memory the programs write into: see bench/memory_state.h.
export BENCH_WARM_MIB=384
[ -n "$quick" ] && BENCH_WARM_MIB=64

# Records "metric payload value" lines from a program's "key value" output.
record() {  # metric-prefix payload; reads key value lines
  while read -r key value; do
    [ -n "$key" ] && echo "$1$key $2 $value" >>"$results"
  done
}

# The same state for every measured run: earlier writes flushed, then every input the run
# reads (its program, its payload) in the page cache, so no run pays for another's
# write-back or finds its input cold while the others find it warm. A program file must be
# wholly in the cache: Wine maps its payload and faults it in as it is read. What the run
# still found is recorded: dirty memory (the other work's writes) and any input page missing.
settle() {
  sync
  for input in "$@"; do
    if [ -d "$input" ]; then find "$input" -type f -exec cat {} + >/dev/null; else cat "$input" >/dev/null; fi
  done
  local input missing=0
  for input in "$@"; do
    [ -f "$input" ] || continue
    # RES counts whole pages: only a shortfall is a missing page.
    missing=$((missing + $(fincore -nb -o SIZE,RES "$input" | awk '{print ($1 > $2) ? $1 - $2 : 0}')))
  done
  echo "state_dirty_kib ${state_payload:-none} $(awk '/^Dirty:/{print $2}' /proc/meminfo)" >>"$results"
  echo "state_uncached_bytes ${state_payload:-none} $missing" >>"$results"
}
# Wall seconds of a native command, as "wall <s>".
timed() {
  python3 -c 'import subprocess, sys, time
t = time.perf_counter(); r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)
print("wall %.4f" % (time.perf_counter() - t)); sys.exit(r.returncode)' "$@"
}
# Each repetition starts with another program, so none always runs first or last.
rotated() {  # repetition number, then the programs
  local i=$1; shift
  local programs=("$@") n=$#
  for k in $(seq 0 $((n - 1))); do echo "${programs[$(((i + k) % n))]}"; done
}

echo "== packing (native packer against a native plain copy of the same bytes)"
pack_reps=$reps
[ -n "$only" ] && pack_reps=0
for p in $payloads; do
  dir=$bench/payloads/$p
  (cd "$dir" && makensis -V1 peer.nsi >/dev/null)
  run "$bin/bench_limit.exe" make "$(win "$dir/files.txt")" "$(win "$dir/limit.exe")"
  for i in $(seq "$pack_reps"); do
    for program in $(rotated "$i" packer copy); do
      rm -f "$dir/setup.exe" "$dir/copy.bin"
      settle "$dir/source" "$bin/packer"
      case $program in
        packer) (cd "$dir" && timed "$bin/packer" bench.project setup.exe) | record pack_ "$p" ;;
        copy) (cd "$dir" && timed sh -c 'xargs -d "\n" cat <copy.lst >copy.bin') | record copy_ "$p" ;;
      esac
    done
  done
  rm -f "$dir/copy.bin"
  (cd "$dir" && "$bin/packer" bench.project setup.exe >/dev/null)  # the setup the runs below install
  # The same setup without its checksum table (its name "5002" in the resource directory
  # renamed "5009"), which installs unchecked, as setups packed before the table did.
  python3 - "$dir/setup.exe" "$dir/unchecked.exe" <<'PY'
import sys
image = bytearray(open(sys.argv[1], "rb").read())
name = b"\x04\x00" + "5002".encode("utf-16-le")
at = image.find(name)
assert at >= 0 and image.find(name, at + 1) < 0, "the table's name, once"
image[at + 8] = ord("9")
open(sys.argv[2], "wb").write(image)
PY
done

# Start-up against the payload's size: a setup of 1,000 MiB against one of one byte.
huge=$bench/huge
mkdir -p "$huge/source"
huge_mib=1000; [ -n "$quick" ] && huge_mib=200
truncate -s "${huge_mib}M" "$huge/source/gros.bin"
printf 'x' >"$huge/source/un.txt"
for kind in huge one; do
  file=gros.bin; [ $kind = one ] && file=un.txt
  printf 'AppName = Start_%s\nDisplayName = Start %s\nBaseFolder = C:\\bench\nSubFolder = start\nGroupName = Start\nFolderEditable = yes\nNoShortcuts = yes\nGroupEditable = yes\nShowMenuChoices = yes\nSpareOption = no\nClosingString = Fin\nFile = source/%s\n' \
    "$kind" "$kind" "$file" >"$huge/$kind.project"
  (cd "$huge" && "$bin/packer" "$kind.project" "$kind.exe" >/dev/null)
done

# The peer's start cost: an NSIS installer without files, run the same way.
mkdir -p "$bench/nsis-empty"
cat >"$bench/nsis-empty/empty.nsi" <<'NSI'
SetCompress off
Name "Vide"
OutFile "empty.exe"
InstallDir "C:\bench\vide"
RequestExecutionLevel user
SilentInstall silent
Section
SectionEnd
NSI
(cd "$bench/nsis-empty" && makensis -V1 empty.nsi >/dev/null)

echo "== installing and removing ($reps repetitions)"
for i in $(seq "$reps"); do
  for p in $payloads; do
    dir=$bench/payloads/$p
    state_payload=$p
    for program in $(rotated "$i" limit ours unchecked nsis yardstick); do
      fresh
      case $program in
        yardstick)
          settle "$dir/source"
          python3 "$project_root/bench/yardstick.py" "$dir/files.txt" "$drive_c/bench/yardstick" |
            sed 's/^seconds/yardstick/' | record "" "$p" ;;
        limit)
          settle "$dir/limit.exe"
          driver run "$dir/limit.exe" write 'C:\bench\limit' | sed 's/^seconds/limit/; s/^wall/limit_wall/' |
            record "" "$p" ;;
        ours)
          settle "$dir/setup.exe"
          driver setup "$(win "$dir/setup.exe")" "Bench_$p" 'C:\bench\ours' | record ours_ "$p"
          if [ "$p" != large ]; then
            settle "$drive_c/bench/ours/uninst.exe"
            driver uninstall 'C:\bench\ours\uninst.exe' "Bench $p" | record uninst_ "$p"
            driver run "$dir/limit.exe" write 'C:\bench\limit' >/dev/null
            settle
            driver run "$dir/limit.exe" delete 'C:\bench\limit' | sed 's/^seconds/delete/; s/^wall/delete_wall/' |
              record "" "$p"
          fi ;;
        unchecked)
          settle "$dir/unchecked.exe"
          driver setup "$(win "$dir/unchecked.exe")" "Bench_$p" 'C:\bench\ours' | record unchecked_ "$p" ;;
        nsis)
          settle "$bench/nsis-empty/empty.exe"
          driver run "$bench/nsis-empty/empty.exe" | record nsis_empty_ "$p"
          settle "$dir/peer.exe"
          driver run "$dir/peer.exe" | record nsis_ "$p" ;;  # installs into its InstallDir
      esac
    done
  done
  state_payload=start
  [ -n "$only" ] || for kind in $(rotated "$i" huge one); do
    settle "$huge/$kind.exe"
    driver welcome "$(win "$huge/$kind.exe")" "Start_$kind" | record "start_" "$kind"
  done
  # What an installation costs beyond its files (uninstaller, log, registry): one byte.
  fresh
  settle "$huge/one.exe"
  driver setup "$(win "$huge/one.exe")" Start_one 'C:\bench\ours' | record ours_ one
  echo "   repetition $i done  (load: $(cut -d' ' -f1-3 /proc/loadavg))"
done
fresh

echo "== packer memory (many small files)"
# The packer's peak resident memory against its bound: 64 MiB plus 1 KiB per file.
many=$bench/many
many_files=400000; [ -n "$quick" ] && many_files=40000
if [ ! -f "$many/$many_files.project" ]; then
  rm -rf "$many" && mkdir -p "$many"
  python3 - "$many" "$many_files" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    folder = os.path.join(root, "source", "%04d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(folder)
    open(os.path.join(folder, "fichier-%07d.txt" % i), "w").close()
open(os.path.join(root, "source", "un.txt"), "w").write("x")
PY
  printf 'AppName = Many\nDisplayName = Many\nBaseFolder = C:\\bench\nSubFolder = many\nGroupName = Many\nFolderEditable = yes\nNoShortcuts = yes\nGroupEditable = yes\nShowMenuChoices = yes\nSpareOption = no\nClosingString = Fin\nFolder = source\n' >"$many/$many_files.project"
fi
(cd "$many" && /usr/bin/time -f "peak_kib %M" "$bin/packer" "$many_files.project" setup.exe 2>&1 >/dev/null) |
  record packer_ "many"
echo "files $((many_files + 1))" | record packer_ "many"
rm -f "$many/setup.exe"

echo "== sizes"
# A setup.exe packed with a one-byte file (the packer refuses an empty payload): the stub,
# its pictures, the uninstaller and a one-row description.
mkdir -p "$bench/empty/source"
printf x >"$bench/empty/source/vide.txt"
printf 'AppName = Vide\nDisplayName = Vide\nBaseFolder = C:\\bench\nSubFolder = vide\nGroupName = Vide\nFolderEditable = yes\nNoShortcuts = no\nGroupEditable = yes\nShowMenuChoices = yes\nSpareOption = no\nClosingString = Fin\nFile = source\\vide.txt\n' >"$bench/empty/empty.project"
(cd "$bench/empty" && "$bin/packer" empty.project setup.exe >/dev/null)
cat >"$bench/empty/stub.nsi" <<'NSI'
Name "Vide"
OutFile "nsis-stub.exe"
InstallDir "C:\bench\vide"
RequestExecutionLevel user
Section
WriteUninstaller "$INSTDIR\uninstall.exe"
SectionEnd
Section "Uninstall"
Delete "$INSTDIR\uninstall.exe"
RMDir "$INSTDIR"
SectionEnd
NSI
(cd "$bench/empty" && makensis -V1 stub.nsi >/dev/null)
echo "size_setup empty $(stat -c %s "$bench/empty/setup.exe")" >>"$results"
echo "size_uninst empty $(stat -c %s "$bin/uninst.exe")" >>"$results"
echo "size_nsis empty $(stat -c %s "$bench/empty/nsis-stub.exe")" >>"$results"

python3 "$project_root/bench/table.py" "$results" "$reps" $quick | tee "$bench/table.txt"
