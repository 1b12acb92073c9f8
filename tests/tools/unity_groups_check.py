#!/usr/bin/env python3
"""Checks scripts/unity_groups.py on small made-up sources: files that could
change each other's meaning in one translation unit are kept apart, files
that cannot share a batch, and a using-directive ends its batch."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "unity_groups.py")

HEADER = "#pragma once\nint clampTo(int v);\nnamespace lib { int hash(int); int mix(int); }\n"

# name -> source; the expected batches name the files that must share one.
CASES = [
    ("independent files share a batch",
     {"a.cpp": "namespace { int twice(int v) { return 2 * v; } }\nint a() { return twice(1); }\n",
      "b.cpp": "namespace { int thrice(int v) { return 3 * v; } }\nint b() { return thrice(1); }\n"},
     [["a.cpp", "b.cpp"]]),
    ("a file-local overload of a header's function stays apart from its callers",
     {"a.cpp": '#include "h.h"\nnamespace { double clampTo(double v) { return v; } }\n'
               "double a() { return clampTo(0.5); }\n",
      "b.cpp": '#include "h.h"\nint b() { return clampTo(3); }\n'},
     [["a.cpp"], ["b.cpp"]]),
    ("the same constant in two files",
     {"a.cpp": "constexpr double kPi = 3.14159;\ndouble a() { return kPi; }\n",
      "b.cpp": "namespace { const double kPi = 3.1416; }\ndouble b() { return kPi; }\n"},
     [["a.cpp"], ["b.cpp"]]),
    ("a static helper and a macro reach the next file",
     {"a.cpp": "static int scale(int v) { return v; }\nint a() { return scale(1); }\n",
      "b.cpp": "int scale(long v);\nint b() { return scale(1L); }\n",
      "c.cpp": "#define LIMIT 4\nint c() { return LIMIT; }\n",
      "d.cpp": "int LIMIT(int);\nint d() { return LIMIT(2); }\n"},
     [["a.cpp", "c.cpp"], ["b.cpp", "d.cpp"]]),
    ("the same using-declaration is shared, another meaning is not",
     {"a.cpp": '#include "h.h"\nusing lib::hash;\nint a() { return hash(1); }\n',
      "b.cpp": '#include "h.h"\nusing lib::hash;\nint b() { return hash(2); }\n',
      "c.cpp": "int hash(double);\nint c() { return hash(2.0); }\n"},
     [["a.cpp", "b.cpp"], ["c.cpp"]]),
    ("a using-directive ends its batch",
     {"a.cpp": '#include "h.h"\nusing namespace lib;\nint a() { return mix(1); }\n',
      "b.cpp": "int b() { return 2; }\n"},
     [["a.cpp"], ["b.cpp"]]),
]


def batches(folder, files):
    out = subprocess.run([sys.executable, SCRIPT, folder, "8"] +
                         [os.path.join(folder, f) for f in files],
                         check=True, capture_output=True, text=True).stdout
    groups = {}
    for line in out.splitlines():
        n, path = line.split(" ", 1)
        groups.setdefault(n, []).append(os.path.basename(path))
    return sorted(sorted(g) for g in groups.values())


def main():
    failures = 0
    for name, sources, expected in CASES:
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "h.h"), "w") as f:
                f.write(HEADER)
            for file, text in sources.items():
                with open(os.path.join(folder, file), "w") as f:
                    f.write(text)
            got = batches(folder, sorted(sources))
            if got != sorted(expected):
                print(f"FAIL {name}: batches {got}, expected {sorted(expected)}")
                failures += 1
            else:
                print(f"ok   {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
