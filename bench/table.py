#!/usr/bin/env python3
"""Prints the benchmark's table from its raw "metric payload value" lines: minimum and
median of each figure, each ratio taken within the run (of minimums, of medians), and how
much each program's own figure spread (median / minimum).

    table.py <results.txt> <repetitions> [--quick]"""
import datetime
import platform
import statistics
import subprocess
import sys
from collections import defaultdict


def machine():
    cpu = "?"
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    cores = sum(1 for line in open("/proc/cpuinfo") if line.startswith("processor"))
    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    return f"{cpu}, {cores} cores, Linux {platform.release()}, {wine}"


def main():
    values = defaultdict(list)
    for line in open(sys.argv[1]):
        parts = line.split()
        if len(parts) == 3:
            values[(parts[0], parts[1])].append(float(parts[2]))
    reps, quick = sys.argv[2], "--quick" in sys.argv
    names = ({"large": "32 MiB/20", "small": "1,000 small", "small1k": "100 small"} if quick else
             {"large": "256 MiB/20", "small": "10,000 small", "small1k": "1,000 small"})

    def fig(metric, payload, fn):
        v = values.get((metric, payload))
        return fn(v) if v else None

    def both(metric, payload):
        return fig(metric, payload, min), fig(metric, payload, statistics.median)

    def peer(payload, fn):  # NSIS wall time less its measured start cost
        a, b = fig("nsis_wall", payload, fn), fig("nsis_empty_wall", payload, fn)
        return a - b if a is not None and b is not None else None

    rows, verdicts = [], []

    def ratio(label, ours, base, target=None, above=False):
        (om, od), (bm, bd) = ours, base
        if om is None and bm is None:
            return  # neither side measured in this run (a run of some payloads only)
        if None in (om, od, bm, bd) or not bm or not bd:
            rows.append(f"| {label} | n/a | | | | |")
            return
        rm, rd = om / bm, od / bd
        met = ""
        if target is not None:
            ok = (rd >= target) if above else (rd <= target)
            met = ("met" if ok else "NOT met") + f" ({'>=' if above else '<='} {target})"
            verdicts.append((label, met))
        rows.append(f"| {label} | {om:.3f} / {od:.3f} | {bm:.3f} / {bd:.3f} | {rm:.3f} | {rd:.3f} | {met} |")

    # The extraction: from "Installer" to the end of the copy (the journal's plan, the
    # checks, the files), the work the limit does; then to the success page, which adds
    # uninst.exe, its log, the registration and the journal's end.
    for p in ("large", "small", "small1k"):
        ratio(f"extraction (journal, checks, files), {names[p]}: ours / limit", both("ours_copy", p),
              both("limit", p), 1.05 if p != "small1k" else None)
    for p in ("large", "small"):
        ratio(f"the checks' share, {names[p]}: extraction, ours / the same setup without its checksum table",
              both("ours_copy", p), both("unchecked_copy", p), 1.05)
    for p in ("large", "small", "small1k"):
        ratio(f"to the success page (also uninst.exe, log, registration), {names[p]}: ours / limit",
              both("ours_extract", p), both("limit", p))
    for p in ("large", "small"):
        ratio(f"the checks' share to the success page, {names[p]}: ours / without the table",
              both("ours_extract", p), both("unchecked_extract", p))
    for p in ("large", "small", "small1k"):
        ratio(f"whole setup process, {names[p]}: ours / limit process", both("ours_whole", p),
              both("limit_wall", p), 1.05 if p == "large" else None)
    for p in ("small", "large"):
        ratio(f"peer NSIS (no compression, start cost {fig('nsis_empty_wall', p, min) or 0:.3f} s "
              f"subtracted), {names[p]}: NSIS / ours",
              (peer(p, min), peer(p, statistics.median)), both("ours_extract", p),
              1.3 if p == "small" else None, above=True)
    for p in ("small", "small1k"):
        ratio(f"uninstall, {names[p]}: uninst.exe / delete loop", both("uninst_remove", p),
              both("delete", p), 1.2 if p == "small" else None)
    # Growth from the smaller to the larger file count, against the growth of the program
    # that does only the file system's part of the same work.
    def growth(metric):
        (am, ad), (bm, bd) = both(metric, "small"), both(metric, "small1k")
        return (am / bm if am and bm else None, ad / bd if ad and bd else None)

    ratio(f"linearity, extraction ({names['small']} / {names['small1k']}) against the limit's", growth("ours_copy"),
          growth("limit"), 1.05)
    ratio(f"linearity, uninstall ({names['small']} / {names['small1k']}) against the delete loop's",
          growth("uninst_remove"), growth("delete"), 1.05)
    for p in ("large", "small"):
        ratio(f"packer, {names[p]}: packer / plain copy", both("pack_wall", p), both("copy_wall", p),
              1.5 if p == "large" else None)
    huge = "200 MiB" if quick else "1,000 MiB"
    ratio(f"start to welcome page, {huge} payload / one-byte payload", both("start_welcome", "huge"),
          both("start_welcome", "one"), 1.5)

    print(f"Benchmark of {datetime.date.today()} on {machine()}")
    print(f"{reps} repetitions; times in seconds, minimum / median; ratios of minimums and of medians.\n")
    print("| figure | ours (min / median) | against (min / median) | ratio min | ratio median | target |")
    print("|---|---|---|---|---|---|")
    print("\n".join(rows))

    one = both("ours_extract", "one")
    if None not in one:
        print(f"\nAn installation's cost beyond its files (uninstaller, log, registry), a one-byte payload's "
              f"extraction: {one[0]:.3f} / {one[1]:.3f} s.")

    # A program cannot be steadier than the machine: where the native yardstick's own spread
    # passes the target, the machine was not quiet and the run cannot judge a program's.
    def yard_spread(p):
        lo, mid = both("yardstick", p)
        return mid / lo if lo else None

    print("\n| program, payload: spread of its own figure | min | median | median / min | target |")
    print("|---|---|---|---|---|")
    for p in ("large", "small", "small1k"):
        lo, mid = both("yardstick", p)
        if lo:
            quiet = mid / lo <= 1.2
            print(f"| the machine (native yardstick), {names[p]} | {lo:.3f} | {mid:.3f} | {mid / lo:.2f} "
                  f"| <= 1.2: {'quiet' if quiet else 'NOT quiet'} |")
    stable = (("limit", "the limit"), ("ours_copy", "ours, extraction"),
              ("unchecked_copy", "ours without its checksum table, extraction"),
              ("ours_extract", "ours, to the success page"),
              ("unchecked_extract", "ours without its checksum table, to the success page"),
              ("uninst_remove", "uninst.exe"), ("delete", "the delete loop"))
    for metric, label in stable:
        for p in ("large", "small", "small1k"):
            lo, mid = both(metric, p)
            if lo is None or not lo:
                continue
            ok, own = mid / lo <= 1.2, yard_spread(p)
            verdict = ("met" if ok else "NOT met" if own is None or own <= 1.2
                       else f"not decided (the machine's own: {own:.2f})")
            print(f"| {label}, {names[p]} | {lo:.3f} | {mid:.3f} | {mid / lo:.2f} | <= 1.2: {verdict} |")
    dirty = values.get(("state_dirty_kib", "large"), []) + values.get(("state_dirty_kib", "small"), [])
    uncached = sum(sum(v) for (m, _), v in values.items() if m == "state_uncached_bytes")
    tmpfs = fig("state_tmpfs", "bench", max)
    if tmpfs is not None:
        print("\nThe runs wrote into " + ("a tmpfs (C:\\bench in memory)." if tmpfs else "the disk (no tmpfs)."))
    if dirty:
        print(f"\nState at the measured runs' start: dirty memory {min(dirty) / 1024:.1f} to "
              f"{max(dirty) / 1024:.1f} MiB (the machine's other writes); input bytes not in the page cache: {int(uncached)}.")

    print("\n| memory and size | value | target |")
    print("|---|---|---|")
    mib = 1024 * 1024
    private = fig("ours_private", "large", max)
    welcome = fig("ours_private_welcome", "large", max)
    if private is not None:
        ok = private <= 16 * mib
        verdicts.append(("private memory", "met" if ok else "NOT met"))
        print(f"| setup.exe private memory at the end of the {names['large']} extraction (largest) "
              f"| {private / mib:.1f} MiB (at the welcome page: {welcome / mib:.1f} MiB) "
              f"| <= 16 MiB: {'met' if ok else 'NOT met'} |")
    peak, files = fig("packer_peak_kib", "many", max), fig("packer_files", "many", max)
    if peak is not None and files is not None:
        bound = 64 * 1024 + files  # KiB: 64 MiB plus 1 KiB per file
        ok = peak <= bound
        verdicts.append(("packer memory", "met" if ok else "NOT met"))
        print(f"| packer peak memory, {int(files):,} files | {peak / 1024:.1f} MiB "
              f"| <= 64 MiB + 1 KiB per file ({bound / 1024:.0f} MiB): {'met' if ok else 'NOT met'} |")
    for key, label, limit in (("size_setup", "setup.exe, empty payload (pictures, uninstaller)", 131072),
                              ("size_uninst", "uninst.exe", 32768),
                              ("size_nsis", "NSIS stub with an uninstaller (no pictures)", None)):
        size = fig(key, "empty", lambda v: v[-1])  # the latest build
        if size is None:
            continue
        target = ""
        if limit:
            target = f"<= {limit // 1024} KiB: {'met' if size <= limit else 'NOT met'}"
            verdicts.append((label, "met" if size <= limit else "NOT met"))
        print(f"| {label} | {int(size):,} bytes | {target} |")


if __name__ == "__main__":
    main()
