"""A PDF page as a tree's picture input is drawn at the size of the input,
not stretched from page-size pixels.

A one-page PDF of a thin slanted line (0.75 point, written here by hand) is
the picture input of a one-member tree (f23's picture colouring, which maps
its input 1:1 onto a view 2 pi wide). The input is drawn at the render size
of inputs, 768 x 576, four times the 192 x 144 point page; render_tree draws
the tree at that size. In every column the line's footprint (its pixels
darker than grey 240) lies within 2 pixels of what pdftoppm draws of the page
at the same scale (288 dpi): same first and last dark row, give or take 2.

Usage: pdf_input_check.py RENDER_TREE WORKDIR
"""
import math
import os
import subprocess
import sys
from pathlib import Path

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "trees"))
import kovr_writer as kw  # noqa: E402
from image_files_check import write_line_pdf  # noqa: E402

PAGE = (192, 144)
SCALE = 4
SIZE = (PAGE[0] * SCALE, PAGE[1] * SCALE)
LINE = b"0 0 0 RG 0.75 w 8 30 m 184 110 l S"
# Grey levels below this count as the line (white is 255).
INKED = 240


def read_pam(path):
    data = open(path, "rb").read()
    head, pixels = data.split(b"ENDHDR\n", 1)
    fields = dict(line.split(b" ", 1) for line in head.splitlines()[1:])
    width, height, depth = (int(fields[k]) for k in (b"WIDTH", b"HEIGHT", b"DEPTH"))
    return width, height, [pixels[i] for i in range(0, width * height * depth, depth)]


def read_pgm(path):
    data = open(path, "rb").read()
    parts = data.split(maxsplit=4)
    assert parts[0] == b"P5" and parts[3] == b"255", parts[:4]
    width, height = int(parts[1]), int(parts[2])
    return width, height, list(parts[4][:width * height])


def footprints(width, height, grey):
    """Per column, the first and last row that the line darkens visibly
    (None when the column has none)."""
    out = []
    for x in range(width):
        dark = [y for y in range(height) if grey[y * width + x] < INKED]
        out.append((dark[0], dark[-1]) if dark else None)
    return out


def main():
    tool, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    pdf = os.path.join(work, "line.pdf")
    write_line_pdf(Path(pdf), PAGE, LINE)
    tree = os.path.join(work, "pdf_input.kovr")
    half_height = math.pi * SIZE[1] / SIZE[0]
    comp = kw.component(7, 0, 0, 0, codes=[6, 7], params=(1, 1, 1))
    with open(tree, "wb") as f:
        f.write(kw.record([comp], view=(-math.pi, math.pi, -half_height, half_height),
                          inputs={0: (0, 0, "line.pdf")}))
    rendered = os.path.join(work, "rendered.pam")
    subprocess.run([tool, tree, rendered, str(SIZE[0]), str(SIZE[1])], check=True)
    subprocess.run(["pdftoppm", "-r", str(72 * SCALE), "-gray", "-singlefile", pdf,
                    os.path.join(work, "poppler")], check=True)
    ours = read_pam(rendered)
    theirs = read_pgm(os.path.join(work, "poppler.pgm"))
    failures = []
    if ours[:2] != SIZE or theirs[:2] != SIZE:
        failures.append(f"sizes: rendered {ours[:2]}, pdftoppm {theirs[:2]}, want {SIZE}")
    else:
        mine, want = footprints(*ours), footprints(*theirs)
        for x, (a, b) in enumerate(zip(mine, want)):
            if (a is None) != (b is None) or (a and (abs(a[0] - b[0]) > 2 or abs(a[1] - b[1]) > 2)):
                failures.append(f"column {x}: line at rows {a}, pdftoppm {b}")
        if not any(want):
            failures.append("pdftoppm drew no line")
    for failure in failures[:10]:
        print("FAIL", failure)
    print("pdf input:", "ok" if not failures else f"{len(failures)} columns differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
