#!/usr/bin/env python3
"""Prints the benchmark's table from its raw "metric payload value" lines: minimum and
median of each figure, each ratio taken within the run (of minimums, of medians) with the
interval its median ratio could move within over other repetitions, and how much each
program's own figure spread (median / minimum).

    table.py <results.txt> <repetitions> [--quick]"""
import datetime
import platform
import random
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
    try:
        wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    except OSError:
        wine = "no Wine"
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

    repetitions = int(reps)

    def fig(metric, payload, fn, picked=None):
        v = values.get((metric, payload))
        if v and picked is not None:  # a resample of the repetitions, by number
            v = [v[i] for i in picked if i < len(v)]
        return fn(v) if v else None

    def both(metric, payload):
        return fig(metric, payload, min), fig(metric, payload, statistics.median)

    def side(metric, payload):
        return lambda fn, picked=None: fig(metric, payload, fn, picked)

    def peer(payload):  # NSIS wall time less its measured start cost
        def value(fn, picked=None):
            a, b = fig("nsis_wall", payload, fn, picked), fig("nsis_empty_wall", payload, fn, picked)
            return a - b if a is not None and b is not None else None
        return value

    rows = []
    resampling = random.Random(27)

    # How far a figure could move with other repetitions from the same machine: the 95 %
    # interval of 2,000 resamples of the repetitions, each repetition's programs kept
    # together (they ran within a minute of each other).
    def interval(figure):
        found = []
        for _ in range(2000):
            value = figure([resampling.randrange(repetitions) for _ in range(repetitions)])
            if value is not None:
                found.append(value)
        if len(found) < 100:
            return None
        found.sort()
        return found[len(found) * 25 // 1000], found[len(found) * 975 // 1000 - 1]

    def median_ratio(ours, base):
        def figure(picked):
            o, b = ours(statistics.median, picked), base(statistics.median, picked)
            return o / b if o is not None and b else None
        return figure

    # A verdict only where the whole interval lies on one side of the target: a ratio whose
    # interval holds the target is within this machine's noise, and says so.
    def judge(bounds, target, above):
        if not bounds:
            return "not decided"
        lo, hi = bounds
        good, bad = (lo >= target, hi < target) if above else (hi <= target, lo > target)
        return "met" if good else "NOT met" if bad else "not decided"

    def shown(bounds):
        return f"{bounds[0]:.2f} to {bounds[1]:.2f}" if bounds else ""

    def ratio(label, ours, base, target=None, above=False):
        om, od, bm, bd = ours(min), ours(statistics.median), base(min), base(statistics.median)
        if om is None and bm is None:
            return  # neither side measured in this run (a run of some payloads only)
        if None in (om, od, bm, bd) or not bm or not bd:
            rows.append(f"| {label} | n/a | | | | | |")
            return
        rm, rd = om / bm, od / bd
        bounds = interval(median_ratio(ours, base))
        met = "" if target is None else judge(bounds, target, above) + f" ({'>=' if above else '<='} {target})"
        rows.append(f"| {label} | {om:.3f} / {od:.3f} | {bm:.3f} / {bd:.3f} | {rm:.3f} | {rd:.3f} "
                    f"| {shown(bounds)} | {met} |")

    # The extraction: from "Installer" to the end of the copy (the journal's plan, the
    # checks, the files), the work the limit does; then to the success page, which adds
    # uninst.exe, its log, the registration and the journal's end.
    for p in ("large", "small", "small1k"):
        ratio(f"extraction (journal, checks, files), {names[p]}: ours / limit", side("ours_copy", p),
              side("limit", p), 1.05 if p != "small1k" else None)
    for p in ("large", "small"):
        ratio(f"the checks' share, {names[p]}: extraction, ours / the same setup without its checksum table",
              side("ours_copy", p), side("unchecked_copy", p), 1.05)
    for p in ("large", "small", "small1k"):
        ratio(f"to the success page (also uninst.exe, log, registration), {names[p]}: ours / limit",
              side("ours_extract", p), side("limit", p))
    for p in ("large", "small"):
        ratio(f"the checks' share to the success page, {names[p]}: ours / without the table",
              side("ours_extract", p), side("unchecked_extract", p))
    for p in ("large", "small", "small1k"):
        ratio(f"whole setup process, {names[p]}: ours / limit process", side("ours_whole", p),
              side("limit_wall", p), 1.05 if p == "large" else None)
    for p in ("small", "large"):
        ratio(f"peer NSIS (no compression, start cost {fig('nsis_empty_wall', p, min) or 0:.3f} s "
              f"subtracted), {names[p]}: NSIS / ours",
              peer(p), side("ours_extract", p),
              1.3 if p == "small" else None, above=True)
    for p in ("small", "small1k"):
        ratio(f"uninstall, {names[p]}: uninst.exe / delete loop", side("uninst_remove", p),
              side("delete", p), 1.2 if p == "small" else None)
    # Growth from the smaller to the larger file count, against the growth of the program
    # that does only the file system's part of the same work.
    def growth(metric):
        def value(fn, picked=None):
            a, b = fig(metric, "small", fn, picked), fig(metric, "small1k", fn, picked)
            return a / b if a and b else None
        return value

    ratio(f"linearity, extraction ({names['small']} / {names['small1k']}) against the limit's", growth("ours_copy"),
          growth("limit"), 1.05)
    ratio(f"linearity, uninstall ({names['small']} / {names['small1k']}) against the delete loop's",
          growth("uninst_remove"), growth("delete"), 1.05)
    for p in ("large", "small"):
        ratio(f"packer, {names[p]}: packer / plain copy", side("pack_wall", p), side("copy_wall", p),
              1.5 if p == "large" else None)
    huge = "200 MiB" if quick else "1,000 MiB"
    ratio(f"start to welcome page, {huge} payload / one-byte payload", side("start_welcome", "huge"),
          side("start_welcome", "one"), 1.5)

    print(f"Benchmark of {datetime.date.today()} on {machine()}")
    print(f"{reps} repetitions; times in seconds, minimum / median; ratios of minimums and of medians.\n")
    print("| figure | ours (min / median) | against (min / median) | ratio min | ratio median "
          "| 95 % interval of the median ratio | target |")
    print("|---|---|---|---|---|---|---|")
    print("\n".join(rows))

    one = both("ours_extract", "one")
    if None not in one:
        print(f"\nAn installation's cost beyond its files (uninstaller, log, registry), a one-byte payload's "
              f"extraction: {one[0]:.3f} / {one[1]:.3f} s.")

    # Each program's spread, judged as the ratios are: only where its interval lies on one
    # side of the target. The native yardstick shows how steady the machine itself was: a
    # program cannot be steadier than that.
    def spread(metric, p):
        def figure(picked):
            lo, mid = fig(metric, p, min, picked), fig(metric, p, statistics.median, picked)
            return mid / lo if lo else None
        return figure

    print("\n| program, payload: spread of its own figure | min | median | median / min "
          "| 95 % interval | target |")
    print("|---|---|---|---|---|---|")
    stable = (("yardstick", "the machine itself (native yardstick)"), ("limit", "the limit"),
              ("ours_copy", "ours, extraction"),
              ("unchecked_copy", "ours without its checksum table, extraction"),
              ("ours_extract", "ours, to the success page"),
              ("unchecked_extract", "ours without its checksum table, to the success page"),
              ("uninst_remove", "uninst.exe"), ("delete", "the delete loop"))
    for metric, label in stable:
        for p in ("large", "small", "small1k"):
            lo, mid = both(metric, p)
            if not lo:
                continue
            bounds = interval(spread(metric, p))
            verdict = "" if metric == "yardstick" else "<= 1.2: " + judge(bounds, 1.2, False)
            print(f"| {label}, {names[p]} | {lo:.3f} | {mid:.3f} | {mid / lo:.2f} | {shown(bounds)} | {verdict} |")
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
        print(f"| setup.exe private memory at the end of the {names['large']} extraction (largest) "
              f"| {private / mib:.1f} MiB (at the welcome page: {welcome / mib:.1f} MiB) "
              f"| <= 16 MiB: {'met' if ok else 'NOT met'} |")
    peak, files = fig("packer_peak_kib", "many", max), fig("packer_files", "many", max)
    if peak is not None and files is not None:
        bound = 64 * 1024 + files  # KiB: 64 MiB plus 1 KiB per file
        ok = peak <= bound
        print(f"| packer peak memory, {int(files):,} files | {peak / 1024:.1f} MiB "
              f"| <= 64 MiB + 1 KiB per file ({bound / 1024:.0f} MiB): {'met' if ok else 'NOT met'} |")
    # Restated from 128 and 32 KiB: the undo on recorded identities, the checked file
    # operations and the administrators' folders (README, Benchmark).
    for key, label, limit in (("size_setup", "setup.exe, empty payload (pictures, uninstaller)", 168 * 1024),
                              ("size_uninst", "uninst.exe", 56 * 1024),
                              ("size_nsis", "NSIS stub with an uninstaller (no pictures)", None)):
        size = fig(key, "empty", lambda v: v[-1])  # the latest build
        if size is None:
            continue
        target = ""
        if limit:
            target = f"<= {limit // 1024} KiB: {'met' if size <= limit else 'NOT met'}"
        print(f"| {label} | {int(size):,} bytes | {target} |")


if __name__ == "__main__":
    main()
