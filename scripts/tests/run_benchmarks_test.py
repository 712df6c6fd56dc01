#!/usr/bin/env python3
"""Drives scripts/run-benchmarks over a scratch build folder whose benchmark binaries are small
stand-ins writing a known report: every binary gets the warm-up and rounds, the summary gives the
minimum, median and maximum of the rounds and the ratio of the medians for each pair measured in
one binary (never across binaries), the library's DEBUG warning is said once, a peer script that
exits with 77 is named with its reason, and a failing binary or peer fails the run."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# A benchmark stand-in: checks the runner's flags, prints the library's warning, writes the report.
FAKE_BENCH = """#!{python}
import json, sys
args = dict(a.split("=", 1) for a in sys.argv[1:])
assert args["--benchmark_repetitions"] == "4", args
assert float(args["--benchmark_min_warmup_time"]) > 0, args
print("***WARNING*** Library was built as DEBUG. Timings may be affected.")
print("own line of " + sys.argv[0].rsplit("/", 1)[-1])
runs = []
for name, unit, times in {runs!r}:
    for t in times:
        runs.append(dict(run_name=name, run_type="iteration", real_time=t, time_unit=unit))
    runs.append(dict(run_name=name, run_type="aggregate", aggregate_name="mean", real_time=999, time_unit=unit))
json.dump(dict(benchmarks=runs), open(args["--benchmark_out"], "w"))
sys.exit({status})
"""


def write(path, text, mode=0o755):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(text)
    os.chmod(path, mode)


class RunBenchmarks(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="run-benchmarks-")
        self.root = os.path.join(self.scratch.name, "tree")
        self.build = os.path.join(self.root, "build")
        os.makedirs(os.path.join(self.root, "scripts"))
        os.symlink(os.path.join(REPO, "scripts", "run-benchmarks"),
                   os.path.join(self.root, "scripts", "run-benchmarks"))

    def tearDown(self):
        self.scratch.cleanup()

    def bench(self, path, runs, status=0):
        write(os.path.join(self.build, path), FAKE_BENCH.format(python=sys.executable, runs=runs, status=status))

    def peer(self, folder, body):
        write(os.path.join(self.root, folder, "bench", "peers", "run-peers"), "#!/bin/sh\n" + body)

    def run_all(self):
        env = dict(os.environ, BENCH_ROUNDS="4", DISPLAY=":0")
        env.pop("BENCH_FILTER", None)
        done = subprocess.run([os.path.join(self.root, "scripts", "run-benchmarks"), self.build],
                              env=env, capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout, done.stderr

    def test_rounds_pairs_and_skipped_peers(self):
        self.bench("gtk/zub_page_bench", [
            ("page/framework", "ms", [4.0, 2.0, 3.0, 9.0]),
            ("page/direct_gtk", "ms", [1.0, 1.5, 2.0, 1.0]),
            ("Ping_Zub/iterations:100/real_time", "us", [10.0, 12.0, 11.0, 30.0]),
            ("Ping_GDBus", "us", [20.0, 22.0, 24.0, 26.0]),
            ("alone", "ns", [5.0, 6.0, 7.0, 8.0]),
        ])
        # A peer of "page" in another binary is not a pair of the first one's.
        self.bench("other/zub_other_bench", [("page/direct_gtk", "ms", [100.0, 100.0, 100.0, 100.0])])
        self.peer("lib", "echo 'run-peers: skipped: Node.js is not installed (node)' >&2; exit 77\n")
        self.peer("second", "echo second peer ran\n")
        status, out, err = self.run_all()
        self.assertEqual(status, 0, out + err)
        self.assertNotIn("***WARNING***", out)
        self.assertEqual(out.count("built without NDEBUG"), 1, out)
        self.assertIn("own line of zub_page_bench", out)
        self.assertIn("second peer ran", out)
        summary = out[out.index("== summary"):]
        page = summary[summary.index("\ngtk/zub_page_bench\n"):summary.index("\nother/zub_other_bench\n")]
        rows = {
            "page/framework": ("2 ms", "3.5 ms", "9 ms"),
            "page/direct_gtk": ("1 ms", "1.25 ms", "2 ms"),
            "Ping_Zub": ("10 us", "11.5 us", "30 us"),
            "alone": ("5 ns", "6.5 ns", "8 ns"),
        }
        for name, cells in rows.items():
            with self.subTest(name):
                line = next((l for l in page.splitlines() if l.startswith("  " + name + " ")), None)
                self.assertIsNotNone(line, summary)
                self.assertEqual(line.split()[1:], " ".join(cells).split(), line)
        ratios = [l for l in summary.splitlines() if " vs " in l]
        self.assertEqual(len(ratios), 2, summary)
        self.assertRegex(ratios[0], r"^gtk/zub_page_bench Ping_Zub vs GDBus +0\.50$")
        self.assertRegex(ratios[1], r"^gtk/zub_page_bench page/framework vs direct_gtk +2\.80$")
        self.assertIn("run-benchmarks: peer skipped: lib/bench/peers/run-peers: Node.js is not installed (node)", out)

    def test_a_failing_binary_or_peer_fails_the_run(self):
        cases = [
            ("binary", lambda: self.bench("a/zub_a_bench", [("x", "ns", [1.0])], status=3),
             "failed: a/zub_a_bench (exit status 3)"),
            ("peer", lambda: self.peer("lib", "exit 2\n"), "failed: lib/bench/peers/run-peers (exit status 2)"),
        ]
        for name, make, message in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                make()
                status, out, err = self.run_all()
                self.assertEqual(status, 1, out + err)
                self.assertIn(message, err)


if __name__ == "__main__":
    unittest.main()
