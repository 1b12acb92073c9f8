"""Many small renders by one run of render_tree (its --each list), for the
checks that render every member of a family: under the sanitizers a
process start costs more than a 256 x 48 render.
"""
import os
import subprocess
import tempfile


def render_each(render_tool, runs):
    """Renders every run (the argument list of one render_tree run, the
    output file second) and returns, run by run, the output's bytes, or None
    for a run that failed (its errors printed)."""
    with tempfile.NamedTemporaryFile("w", suffix=".list", delete=False) as listing:
        for args in runs:
            listing.write("\t".join(str(a) for a in args) + "\n")
    try:
        done = subprocess.run([render_tool, "--each", listing.name], capture_output=True,
                              text=True)
    finally:
        os.unlink(listing.name)
    statuses = [int(s) for s in done.stdout.split()]
    if len(statuses) != len(runs) or done.returncode != 0:
        print(f"render_tree --each ended with status {done.returncode} after "
              f"{len(statuses)} of {len(runs)} renders\n{done.stderr}")
    pictures = []
    for k, args in enumerate(runs):
        if k < len(statuses) and statuses[k] == 0:
            with open(args[1], "rb") as f:
                pictures.append(f.read())
        else:
            pictures.append(None)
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
