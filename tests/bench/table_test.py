#!/usr/bin/env python3
"""The benchmark table's verdicts, on made-up raw results: a target is said met or not met
only when the whole interval of its figure lies on one side of it; a figure whose interval
holds the target is not decided, whatever its median says. The work counts beside it
(counts.py and counts_table.py, in the same folder), on made-up kernel logs: each call
counted once, by kind, for the process that made it, and the Wine server's calls for the
client it was serving; the runs compared and the counts per file derived.

    table_test.py <bench/table.py>"""
import os
import subprocess
import sys
import tempfile
import unittest

TABLE = sys.argv.pop(1)
COUNTS = os.path.join(os.path.dirname(TABLE), "counts.py")
COUNTS_TABLE = os.path.join(os.path.dirname(TABLE), "counts_table.py")
REPS = 15


def noisy(base, spread):
    """REPS values around `base`, each repetition off by a fixed pattern within `spread`."""
    pattern = [(k * 7) % REPS / (REPS - 1) for k in range(REPS)]  # 0..1, shuffled
    return [base * (1 + spread * p) for p in pattern]


def table(series):
    lines = [f"{metric} {payload} {value:.6f}"
             for (metric, payload), values in series.items() for value in values]
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("\n".join(lines) + "\n")
    try:
        return subprocess.run([sys.executable, TABLE, f.name, str(REPS)], capture_output=True,
                              text=True, check=True).stdout
    finally:
        os.unlink(f.name)


def row(output, start):
    found = [line for line in output.splitlines() if line.startswith("| " + start)]
    assert len(found) == 1, (start, found)
    return found[0]


class Verdicts(unittest.TestCase):
    def test_a_ratio_is_judged_only_outside_its_interval(self):
        limit = noisy(1.0, 0.05)
        # (figure's row, ours against the same limit, expected verdict)
        cases = [
            ("extraction (journal, checks, files), 256 MiB", [v * 0.90 for v in limit], "met (<= 1.05)"),
            ("extraction (journal, checks, files), 10,000 small", [v * 1.30 for v in limit], "NOT met (<= 1.05)"),
        ]
        series = {("limit", "large"): limit, ("ours_copy", "large"): cases[0][1],
                  ("limit", "small"): limit, ("ours_copy", "small"): cases[1][1],
                  # The checks' share: half the repetitions 20 % slower, half 10 % faster.
                  ("unchecked_copy", "large"): cases[0][1],
                  ("unchecked_copy", "small"): [v * (1.2 if k % 2 else 0.9) for k, v in enumerate(cases[1][1])]}
        output = table(series)
        for start, _, verdict in cases:
            self.assertTrue(row(output, start).endswith(f"| {verdict} |"), row(output, start))
        self.assertTrue(row(output, "the checks' share, 256 MiB").endswith("| met (<= 1.05) |"))
        self.assertTrue(row(output, "the checks' share, 10,000 small").endswith("| not decided (<= 1.05) |"),
                        row(output, "the checks' share, 10,000 small"))

    def test_a_ratio_above_its_target(self):
        ours = noisy(1.0, 0.05)
        output = table({("ours_extract", "small"): ours, ("nsis_wall", "small"): [v * 2 + 0.1 for v in ours],
                        ("nsis_empty_wall", "small"): [0.1] * REPS})
        self.assertTrue(row(output, "peer NSIS").endswith("| met (>= 1.3) |"), row(output, "peer NSIS"))

    def test_a_spread_is_judged_the_same_way(self):
        # Steady; slow throughout (from 1 to 2.5); around 1.2; fast only in half the repetitions,
        # which other repetitions could make steady or not.
        steady, slow, near = noisy(1.0, 0.02), noisy(1.0, 1.5), noisy(1.0, 0.4)
        two_speeds = [1.0 if k % 2 else 1.6 for k in range(REPS)]
        output = table({("limit", "large"): steady, ("ours_copy", "large"): slow,
                        ("unchecked_copy", "large"): near, ("ours_extract", "large"): two_speeds,
                        ("yardstick", "large"): steady})
        for start, verdict in (("the limit, 256 MiB", "met"), ("ours, extraction, 256 MiB", "NOT met"),
                               ("ours without its checksum table, extraction, 256 MiB", "not decided"),
                               ("ours, to the success page, 256 MiB", "not decided")):
            self.assertTrue(row(output, start).endswith(f"| <= 1.2: {verdict} |"), row(output, start))
        # The machine's own spread is shown, never judged.
        self.assertTrue(row(output, "the machine itself").endswith("|  |"))

    def test_the_same_results_give_the_same_table(self):
        series = {("limit", "large"): noisy(1.0, 0.3), ("ours_copy", "large"): noisy(1.05, 0.3)}
        self.assertEqual(table(series), table(series))


def run_script(script, texts, *arguments):
    """Runs a script with `arguments`, "{0}", "{1}"... standing for files holding `texts`."""
    paths = []
    try:
        for text in texts:
            with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
                f.write(text)
            paths.append(f.name)
        return subprocess.run([sys.executable, script, *(a.format(*paths) for a in arguments)],
                              capture_output=True, text=True, check=True).stdout
    finally:
        for path in paths:
            os.unlink(path)


def parsed(output):
    return {line.split()[0]: int(line.split()[2]) for line in output.splitlines()}


# A made-up `strace -f -y` log: a shell starts a Wine program (100), whose second thread
# (101) writes a file (its writing thread, also counted alone, as is its first thread); a
# call split across two lines; another program (200) left out. The first thread makes the
# second's request pipe (11): the pipe is still the second's, which writes through it.
PROGRAM_LOG = """\
90 execve("/usr/bin/bash", ["bash", "run.sh"], 0x1 /* 3 vars */) = 0
90 clone(child_stack=NULL, flags=CLONE_CHILD_CLEARTID|SIGCHLD) = 100
100 execve("/usr/lib/wine/wine-preloader", ["/usr/lib/wine/wine-preloader", "/usr/lib/wine/wine", "Z:\\\\b\\\\setup.exe"], 0x2) = 0
100 pipe2([5<pipe:[11]>, 9<pipe:[11]>], O_CLOEXEC) = 0
100 clone3({flags=CLONE_VM|CLONE_FS|CLONE_FILES|CLONE_SIGHAND|CLONE_THREAD|CLONE_SYSVSEM, exit_signal=0}, 88) = 101
101 openat(AT_FDCWD</>, "/t/a.dat", O_WRONLY|O_CREAT, 0644) = 7</t/a.dat>
101 write(7</t/a.dat>, "abcd"..., 4096) = 4096
101 write(5<pipe:[11]>, "\\1\\0", 64 <unfinished ...>
100 statx(AT_FDCWD</>, "/t", AT_STATX_SYNC_AS_STAT, STATX_ALL, 0x1) = 0
101 <... write resumed>) = 64
101 read(6<pipe:[12]>, "\\0", 64) = 64
101 close(7</t/a.dat>) = 0
100 futex(0x1, FUTEX_WAIT, 0, NULL) = 0
100 getdents64(8</t>, 0x2 /* 3 entries */, 32768) = 72
100 rt_sigprocmask(SIG_BLOCK, [], NULL, 8) = 0
90 clone(child_stack=NULL, flags=CLONE_CHILD_CLEARTID|SIGCHLD) = 200
200 execve("/usr/lib/wine/wine", ["/usr/lib/wine/wine", "other.exe"], 0x3) = 0
200 write(9</t/b.dat>, "x", 1) = 1
200 write(3<pipe:[21]>, "\\1", 64) = 64
"""
# The server meanwhile: a request of 101 (its pipe 11), one of 200's (pipe 21), then the
# registry's save on the server's timer and a wait, which are nobody's.
SERVER_LOG = """\
7 epoll_wait(3<anon_inode:[eventpoll]>, [], 128, 10) = 1
7 read(40<pipe:[11]>, "\\1\\0", 64) = 64
7 openat(AT_FDCWD</>, "/t/a.dat", O_WRONLY) = 41</t/a.dat>
7 fstat(41</t/a.dat>, {st_mode=S_IFREG|0644, st_size=0}) = 0
7 write(42<pipe:[12]>, "\\0", 64) = 64
7 epoll_wait(3<anon_inode:[eventpoll]>, [], 128, 10) = 1
7 read(43<pipe:[21]>, "\\1", 64) = 64
7 close(44</t/b.dat>) = 0
7 openat(AT_FDCWD</p>, "reg7a0.tmp", O_WRONLY|O_CREAT|O_EXCL, 0666) = 45</p/reg7a0.tmp>
7 write(45</p/reg7a0.tmp>, "WINE REGISTRY", 13) = 13
7 rename("reg7a0.tmp", "system.reg") = 0
7 epoll_wait(3<anon_inode:[eventpoll]>, [], 128, 10) = 0
7 fstat(46</p/x>, {st_mode=S_IFREG|0644, st_size=0}) = 0
"""


class WorkCounts(unittest.TestCase):
    def test_each_call_counted_once_by_kind_for_its_process(self):
        counts = parsed(run_script(COUNTS, [PROGRAM_LOG], "strace", "{0}", "small", "setup.exe=ours"))
        expected = {"opens": 1, "writes": 1, "reads": 0, "closes": 1, "attributes": 1,
                    "directory_reads": 1, "server_io": 2, "waits": 1, "rest": 4, "calls": 12,
                    "bytes_written": 4096, "bytes_read": 0}
        writer = {"opens": 1, "writes": 1, "reads": 0, "closes": 1, "attributes": 0,
                  "directory_reads": 0, "server_io": 2, "waits": 0, "rest": 0, "calls": 5,
                  "bytes_written": 4096, "bytes_read": 0}
        main = {k: expected[k] - writer[k] for k in expected}
        self.assertEqual(counts, {**{f"count_ours_{k}": v for k, v in expected.items()},
                                  **{f"count_ours_writer_{k}": v for k, v in writer.items()},
                                  **{f"count_ours_main_{k}": v for k, v in main.items()}})

    def test_the_servers_calls_go_to_the_client_it_serves(self):
        output = run_script(COUNTS, [SERVER_LOG, PROGRAM_LOG], "server", "{0}", "{1}", "small", "setup.exe=ours",
                            "other.exe")
        counts = parsed(output)
        self.assertEqual((counts["count_server_ours_server_io"], counts["count_server_ours_opens"],
                          counts["count_server_ours_attributes"], counts["count_server_ours_calls"]),
                         (2, 1, 1, 4))
        self.assertEqual((counts["count_server_other.exe_calls"], counts["count_server_other.exe_closes"]),
                         (2, 1))
        self.assertEqual(counts["count_server_ours_writer_calls"], 4)  # all were thread 101's
        self.assertEqual(counts["count_server_ours_writes"] + counts["count_server_other.exe_writes"], 0)

    def test_perf_events_by_process_name(self):
        log = ("perf-exec 0/0 PERF_RECORD_COMM: perf-exec:50/50\n"
               "wine 50/50 PERF_RECORD_COMM exec: wine:50/50\n"
               "setup.exe 50/50 PERF_RECORD_COMM: setup.exe:50/50\n"
               "setup.exe 50/50 page-faults:\nsetup.exe 50/51 page-faults:\n"
               "setup.exe 50/51 context-switches:\nbash 60/60 page-faults:\n")
        self.assertEqual(parsed(run_script(COUNTS, [log], "perf", "{0}", "small", "setup.exe=ours")),
                         {"count_ours_page_faults": 2, "count_ours_context_switches": 1,
                          "count_ours_main_page_faults": 1})

    def test_runs_compared_and_counts_per_file(self):
        def results(ours_small, limit_calls):
            lines = []
            for payload, files in (("small", 10000), ("small1k", 1000)):
                lines += [f"count_limit_calls {payload} {limit_calls * files // 1000 + 5000}",
                          f"count_limit_opens {payload} {2 * files}",
                          f"count_ours_calls {payload} {ours_small if payload == 'small' else 40000}",
                          f"count_ours_opens {payload} {2 * files}"]
            return "\n".join(lines) + "\n"
        # Ours: 40,000 calls at 1,000 files and 76,000 (run 2: 77,520, 2 % more) at 10,000:
        # 4 calls per file, 36,000 fixed; the limit 33 per file, 5,000 fixed.
        output = run_script(COUNTS_TABLE, [results(76000, 33000), results(77520, 33000)], "{0}", "{1}")
        self.assertIn("| setup.exe, whole process | 76,000 (77,520) | 20,000 |", output)
        self.assertTrue(row(output, "setup.exe, whole process | 76,000").endswith("| 0.00 % | 1.96 % |"))
        self.assertTrue(row(output, "the limit (bench_limit write) | 335,000").endswith("| 0.00 % | 0.00 % |"))
        per_file = row(output, "setup.exe, whole process | 4.00 | 2.00 |")
        self.assertTrue(per_file.endswith("| 36,000 |  |"), per_file)
        self.assertIn("| setup.exe / the limit, per file | 0.12 | 1.00 |", output)
        self.assertIn("over the file system's counts (of at least 100): 0.00 %.", output)
        self.assertIn("over every count but the context switches (of at least 100): 1.96 %.", output)


if __name__ == "__main__":
    unittest.main()
