#!/usr/bin/env python3
"""BalanceWtable through wavetable_tool against an independent computation.

For a table t of n entries the result is sin(2 pi i / n) x c[i], with
c[i] = t[(n/2 + 2 (n - n/2) + 2 i) mod n] (integer halves), or c = t with
the shift key held. Tables of odd and even lengths, random values, a ramp
and a constant; the result must be a sine period's shape, never flat.

Usage: wavetable_check.py WAVETABLE_TOOL
"""
import math
import random
import subprocess
import sys


def expected(table, shift):
    n = len(table)
    start = n // 2 + 2 * (n - n // 2)
    turned = table if shift else [table[(start + 2 * i) % n] for i in range(n)]
    return [math.sin(2 * math.pi * i / n) * turned[i] for i in range(n)]


def balanced(tool, table, shift):
    out = subprocess.run([tool, "balance", str(shift), *(repr(v) for v in table)],
                         capture_output=True, text=True, check=True)
    return [float(v) for v in out.stdout.split()]


def main():
    tool = sys.argv[1]
    rng = random.Random(69)
    tables = [[rng.uniform(-1, 1) for _ in range(n)] for n in (1, 2, 7, 8, 64, 255, 512)]
    tables.append([i / 100 - 0.5 for i in range(100)])
    tables.append([0.75] * 33)
    failures = []
    for table in tables:
        for shift in (0, 1):
            ours = balanced(tool, table, shift)
            want = expected(table, shift)
            worst = max((abs(a - b) for a, b in zip(ours, want)), default=0.0)
            if len(ours) != len(want) or worst > 1e-12:
                failures.append(f"n {len(table)} shift {shift}: off by {worst}")
    # A constant table becomes the sine period itself, scaled.
    flat = balanced(tool, [0.75] * 64, 0)
    if abs(max(flat) - 0.75) > 1e-12 or abs(min(flat) + 0.75) > 1e-12:
        failures.append(f"a constant table gives peaks {max(flat)}, {min(flat)}")
    for failure in failures:
        print(failure)
    print("wavetable_check:", "FAILED" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
