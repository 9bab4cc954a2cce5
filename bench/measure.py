#!/usr/bin/env python3
"""Whole-process measurements shared by the benchmarks, and the tables their RESULTS.md files show.

As a script: measure.py OUT.json RUNS NAME COMMAND [NAME COMMAND ...]
  Runs the commands side by side with hyperfine (one warm-up, RUNS timed runs each) for the median
  wall time, then each command RUNS times under /usr/bin/time for the medians of user time, system
  time, minor page faults and peak resident memory. Writes a JSON list, one object per command:
  name, command, wall, user, system (seconds), minor_faults, peak_kb.
  A COMMAND is split like a shell word list (no shell runs it).

As a module: load(path), table(results), scale_table(small, large, small_rows, large_rows).
"""
import json
import os
import shlex
import statistics
import subprocess
import sys
import tempfile


def _median(values):
    return statistics.median(values) if values else 0.0


def measure(named, runs):
    with tempfile.TemporaryDirectory() as work:
        report = os.path.join(work, "hyperfine.json")
        subprocess.run(["hyperfine", "-N", "--warmup", "1", "--runs", str(runs), "--export-json", report]
                       + [cmd for _, cmd in named], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        walls = [r["median"] for r in json.load(open(report))["results"]]
        results = []
        for (name, cmd), wall in zip(named, walls):
            samples = []
            for _ in range(runs):
                stats = os.path.join(work, "time.txt")
                subprocess.run(["/usr/bin/time", "-o", stats, "-f", "%U %S %R %M"] + shlex.split(cmd),
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                last = open(stats).read().split("\n")
                samples.append([float(v) for v in [l for l in last if l.strip()][-1].split()])
            results.append({"name": name, "command": cmd, "wall": wall,
                            "user": _median([s[0] for s in samples]),
                            "system": _median([s[1] for s in samples]),
                            "minor_faults": int(_median([s[2] for s in samples])),
                            "peak_kb": int(_median([s[3] for s in samples]))})
    return results


def load(path):
    return json.load(open(path))


def table(results):
    """Markdown rows: wall, user and system time, minor page faults and peak memory per program."""
    lines = ["| program | median wall | user | system | minor page faults | peak memory |",
             "|---|---|---|---|---|---|"]
    for r in results:
        lines.append("| %s | %.0f ms | %.0f ms | %.0f ms | %d | %.1f MB |" % (
            r["name"], r["wall"] * 1000, r["user"] * 1000, r["system"] * 1000, r["minor_faults"],
            r["peak_kb"] / 1024))
    return "\n".join(lines)


def scale_table(small, large, small_rows, large_rows):
    """Markdown rows comparing each program measured at both sizes (matched by name)."""
    lines = ["| program | wall at %d | wall at %d | ratio | peak at %d | peak at %d | ratio |"
             % (small_rows, large_rows, small_rows, large_rows), "|---|---|---|---|---|---|---|"]
    by_name = {r["name"]: r for r in small}
    for r in large:
        s = by_name.get(r["name"])
        if not s:
            continue
        lines.append("| %s | %.2f s | %.2f s | %.1fx | %.1f MB | %.1f MB | %.1fx |" % (
            r["name"], s["wall"], r["wall"], r["wall"] / s["wall"] if s["wall"] else 0.0,
            s["peak_kb"] / 1024, r["peak_kb"] / 1024, r["peak_kb"] / s["peak_kb"] if s["peak_kb"] else 0.0))
    return "\n".join(lines)


if __name__ == "__main__":
    if len(sys.argv) < 5 or len(sys.argv) % 2 == 0:
        sys.exit("usage: measure.py OUT.json RUNS NAME COMMAND [NAME COMMAND ...]")
    pairs = list(zip(sys.argv[3::2], sys.argv[4::2]))
    with open(sys.argv[1], "w") as f:
        json.dump(measure(pairs, int(sys.argv[2])), f, indent=1)
