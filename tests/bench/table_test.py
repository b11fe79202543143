#!/usr/bin/env python3
"""The benchmark table's verdicts, on made-up raw results: a target is said met or not met
only when the whole interval of its figure lies on one side of it; a figure whose interval
holds the target is not decided, whatever its median says.

    table_test.py <bench/table.py>"""
import os
import subprocess
import sys
import tempfile
import unittest

TABLE = sys.argv.pop(1)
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


if __name__ == "__main__":
    unittest.main()
