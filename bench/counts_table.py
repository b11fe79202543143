#!/usr/bin/env python3
"""Prints the work counts' tables from two runs' raw "count_<label>_<kind> payload value"
lines (bench/counts.sh): each program's counts by kind in both runs and how far apart the
runs are; the counts per file (the growth from the smaller to the larger file count) and
per MiB against the limit's, and what is left as a fixed cost.

    counts_table.py <counts1.txt> <counts2.txt> [--quick]"""
import sys
from collections import defaultdict

SYSCALL_KINDS = ("calls", "opens", "writes", "reads", "closes", "attributes", "directory_reads",
                 "server_io", "waits", "rest")
KINDS = SYSCALL_KINDS + ("bytes_read", "bytes_written", "page_faults", "context_switches")
HEADINGS = {"calls": "calls", "opens": "opens", "writes": "writes", "reads": "reads",
            "closes": "closes", "attributes": "attributes", "directory_reads": "dir. reads",
            "server_io": "server I/O", "waits": "waits", "rest": "rest",
            "bytes_read": "MB read", "bytes_written": "MB written", "page_faults": "page faults",
            "context_switches": "ctx switches"}
# Counted programs in table order: (label, what it is).
PROGRAMS = (("limit", "the limit (bench_limit write)"), ("server_limit", "  Wine server, its share"),
            ("ours", "setup.exe, whole process"), ("server_ours", "  Wine server, its share"),
            ("ours_writer", "  its writing thread"), ("server_ours_writer", "  Wine server, that thread's share"),
            ("ours_main", "  its window thread (wizard, dialog, timers)"),
            ("server_ours_main", "  Wine server, that thread's share"),
            ("ours_work", "  its other threads (the copy, the checks)"),
            ("server_ours_work", "  Wine server, their share"),
            ("driver_ours", "  the driver (not counted in ours)"),
            ("server_driver_ours", "  Wine server, the driver's share"),
            ("delete", "the delete loop"), ("server_delete", "  Wine server, its share"),
            ("uninst", "uninst.exe, whole process"), ("server_uninst", "  Wine server, its share"),
            ("uninst_batch", "  its self-deleting batch (cmd.exe)"),
            ("server_uninst_batch", "  Wine server, the batch's share"),
            ("driver_uninst", "  the driver (not counted in uninst.exe)"),
            ("server_driver_uninst", "  Wine server, the driver's share"))
# Counts compared between the runs: the file system's calls and bytes, which follow from
# the files alone; and every count but the context switches, which also follow the
# machine's load (a wait that finds its answer ready does not switch). A program that does
# something every tenth of a second (setup.exe moves its progress bar so) has server
# requests and waits that follow the run's length.
FILE_SYSTEM = ("opens", "writes", "reads", "closes", "attributes", "directory_reads", "bytes_read",
               "bytes_written")
STEADY = tuple(k for k in KINDS if k != "context_switches")


# The window thread's counts follow the run's length (its timers: the progress bar moves
# ten times a second, whatever the files), so a program's other threads are shown apart.
APART = (("ours_work", "ours", "ours_main"), ("server_ours_work", "server_ours", "server_ours_main"))
# The counts that follow from the files alone, judged between the runs on their own: the
# limit's, setup.exe's but its window thread's, the delete loop's, and their server shares.
FILE_DRIVEN = ("limit", "server_limit", "ours_work", "server_ours_work", "ours_writer", "delete",
               "server_delete")


def load(path):
    values = defaultdict(dict)  # (label, payload) -> kind -> value
    for line in open(path):
        parts = line.split()
        if len(parts) != 3 or not parts[0].startswith("count_"):
            continue
        metric = parts[0][len("count_"):]
        kind = next((k for k in KINDS if metric.endswith("_" + k)), None)
        if kind:
            values[(metric[:-len(kind) - 1], parts[1])][kind] = float(parts[2])
    for label, whole, part in APART:
        for (name, payload), kinds in list(values.items()):
            rest = values.get((part, payload))
            if name == whole and rest:
                values[(label, payload)] = {k: v - rest.get(k, 0) for k, v in kinds.items() if k in rest}
    return values


# Counts below this are shown but not judged: one call more is 1 % of a hundred.
JUDGED_FROM = 100


def apart(a, b):
    """How far apart two counts are, as a share of the larger (0 below JUDGED_FROM)."""
    return abs(a - b) / max(a, b) if max(a, b) >= JUDGED_FROM else 0.0


def shown(kind, value):
    if kind.startswith("bytes_"):
        return f"{value / 1e6:,.1f}"
    return f"{value:,.0f}" if abs(value) >= 100 or value == int(value) else f"{value:.2f}"


def counts_table(one, two, payload, name):
    rows = [f"\n{name}: counts of run 1 (run 2 where it differs); the last columns are the largest "
            "differences between the runs over the file system's counts and over every count but the context "
            "switches (counts of at least 100). The "
            "server's share: its calls while serving the program's requests; its page faults and context "
            "switches over the whole run.\n",
            "| program | " + " | ".join(HEADINGS[k] for k in KINDS) + " | runs apart: file system | all |",
            "|---|" + "---|" * (len(KINDS) + 2)]
    for label, title in PROGRAMS:
        a, b = one.get((label, payload)), two.get((label, payload))
        if not a:
            continue
        b = b or {}
        cells = []
        for k in KINDS:
            x, y = a.get(k, 0), b.get(k)
            cells.append(shown(k, x) + ("" if y is None or y == x else f" ({shown(k, y)})"))
        worst = [max((apart(a.get(k, 0), b.get(k, 0)) for k in kinds if k in a), default=0)
                 for kinds in (FILE_SYSTEM, STEADY)]
        rows.append(f"| {title.strip()} | " + " | ".join(cells) +
                    "".join(f" | {w * 100:.2f} %" for w in worst) + " |")
    return rows


def per_unit_table(values, many, few, large, names, mib):
    """Per file: the growth from `few` to `many` files, divided by the added files; fixed:
    what is left at `many` files. Per MiB: the large payload's counts over its size."""
    files = {"small": 10000, "small1k": 1000}
    if names["small"].startswith("1,000"):
        files = {"small": 1000, "small1k": 100}
    added = files[many] - files[few]
    rows = [f"\nPer file (growth from {names[few]} to {names[many]} files, per added file) and "
            f"fixed (what is left at {names[many]} files), run 1; per MiB at {names[large]}.\n",
            "| program | " + " | ".join(HEADINGS[k] for k in SYSCALL_KINDS) +
            " | page faults | calls: fixed | calls per MiB |",
            "|---|" + "---|" * (len(SYSCALL_KINDS) + 3)]
    slopes = {}
    for label, title in PROGRAMS:
        a, b, c = values.get((label, many)), values.get((label, few)), values.get((label, large))
        if not a or not b:
            continue
        slope = {k: (a.get(k, 0) - b.get(k, 0)) / added for k in KINDS}
        slopes[label] = slope
        fixed = a.get("calls", 0) - files[many] * slope["calls"]
        per_mib = f"{c['calls'] / mib:,.1f}" if c else ""
        rows.append(f"| {title.strip()} | " + " | ".join(f"{slope[k]:.2f}" for k in SYSCALL_KINDS) +
                    f" | {slope['page_faults']:.2f} | {fixed:,.0f} | {per_mib} |")
    for ours, base, title in (("ours", "limit", "setup.exe / the limit"),
                              ("ours_writer", "limit", "setup.exe's writing thread / the limit"),
                              ("ours_work", "limit", "setup.exe but its window thread / the limit"),
                              ("server_ours", "server_limit", "Wine server: ours / the limit's"),
                              ("uninst", "delete", "uninst.exe / the delete loop"),
                              ("server_uninst", "server_delete", "Wine server: uninst.exe / the delete loop's")):
        if ours in slopes and base in slopes and slopes[base]["calls"]:
            o, l = slopes[ours], slopes[base]
            ratio = " | ".join(f"{o[k] / l[k]:.2f}" if l[k] else "" for k in SYSCALL_KINDS)
            rows.append(f"| {title}, per file | {ratio} | | | |")
    return rows


def main():
    one, two = load(sys.argv[1]), load(sys.argv[2])
    quick = "--quick" in sys.argv
    names = ({"large": "32 MiB/20", "small": "1,000", "small1k": "100"} if quick else
             {"large": "256 MiB/20", "small": "10,000", "small1k": "1,000"})
    mib = 32 if quick else 256
    rows = []
    for payload, name in (("large", names["large"] + " files"), ("small", names["small"] + " files"),
                          ("small1k", names["small1k"] + " files"), ("one", "one-byte payload")):
        if any(p == payload for _, p in one):
            rows += counts_table(one, two, payload, name)
    rows += per_unit_table(one, "small", "small1k", "large", names, mib)
    for kinds, what in ((FILE_SYSTEM, "the file system's counts"), (STEADY, "every count but the context switches")):
        worst = max((apart(v.get(k, 0), two.get(key, {}).get(k, 0))
                     for key, v in one.items() for k in kinds if k in v), default=0)
        rows.append(f"\nLargest difference between the two runs over {what} (of at least 100): {worst * 100:.2f} %.")
    worst = max((apart(v.get(k, 0), two.get(key, {}).get(k, 0))
                 for key, v in one.items() if key[0] in FILE_DRIVEN for k in STEADY if k in v), default=0)
    rows.append(f"\nThe same over the counts that follow from the files alone ({', '.join(FILE_DRIVEN)}): "
                f"{worst * 100:.2f} %.")
    print("\n".join(rows))


if __name__ == "__main__":
    main()
