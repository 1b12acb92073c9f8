"""Many small renders by one process of render_tree, for the checks that
render every member of a family (see tests/support/tool_each.py).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tool_each import ToolEach  # noqa: E402


def render_each(render_tool, runs):
    """Renders every run (the arguments of one render_tree run, the output
    file second) and returns, run by run, the output's bytes, or None for a
    run that failed (its errors printed)."""
    pictures = []
    with ToolEach(render_tool) as each:
        for args in runs:
            done = each.run(args)
            if done.returncode != 0:
                print(f"render_tree {' '.join(map(str, args))}: status {done.returncode}\n"
                      f"{done.stderr}")
                pictures.append(None)
                continue
            with open(args[1], "rb") as f:
                pictures.append(f.read())
    return pictures


def one_and_four_threads(render_tool, trees, width, height):
    """Renders every tree (a list of (member id, tree file)) on one thread and
    on four, which must give the same bytes. Returns the number of members
    that failed and the set of their one-thread pictures."""
    runs = [[tree, f"{tree}_{n}.pam", width, height, n] for _, tree in trees for n in (1, 4)]
    pictures = render_each(render_tool, runs)
    failures = 0
    distinct = set()
    for k, (fid, _) in enumerate(trees):
        one, four = pictures[2 * k], pictures[2 * k + 1]
        if one is None or four is None:
            print(f"id {fid}: render_tree failed")
            failures += 1
            continue
        distinct.add(one)
        if one != four:
            print(f"id {fid}: one thread and four threads give different pictures")
            failures += 1
    return failures, distinct
