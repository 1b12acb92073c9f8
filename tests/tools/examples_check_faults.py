"""The examples check names the faults it is there to find: a copy of the
built "Catalog" with faults planted in it (one member's tree replaced by
another member's of its family, one by the tree of a plain feed, one by a
tree that is mostly black) must fail, each planted fault named on its line;
so must a copy of the built "Gallery" (beside the Catalog) that holds one of
its trees twice under two names.

Usage: examples_check_faults.py EXAMPLES_CHECK CATALOG RESOURCES WORK_DIR"""
import shutil
import subprocess
import sys
from pathlib import Path


def tree(folder, family, member_id):
    """The tree file of member `member_id` in the family's folder."""
    return next((folder / family).glob(f"{member_id} *.kovr"))


def plant(catalog, target, source):
    """Gives `target` the tree file of `source` (family, id) and returns the
    names the check prints for both, "f31/6 z Sin shader.kovr"."""
    into, from_ = tree(catalog, *target), tree(catalog, *source)
    shutil.copyfile(from_, into)
    return (f"{target[0]}/{into.name}", f"{source[0]}/{from_.name}")


def run_check(check, folder, resources, *options):
    """The check's status and its output lines."""
    run = subprocess.run([str(check), str(folder), str(resources), *options],
                         capture_output=True, text=True, timeout=900)
    return run.returncode, run.stdout.splitlines()


def catalog_faults(check, catalog, resources, work):
    """What the check missed in a Catalog with faults planted in it."""
    copy = work / "Catalog"
    shutil.copytree(catalog, copy)
    # A plain ramp in place of the sine shader; linear hues, the colour feed,
    # in place of the colour multiply; the star field's black sky in place of
    # the magnet model.
    same_family = plant(copy, ("f31", 6), ("f31", 0))
    feed = plant(copy, ("f43", 1), ("f23", 19))
    dark = plant(copy, ("f31", 14), ("f34", 32))[0]

    status, lines = run_check(check, copy, resources, "--catalog")
    failures = []
    if status != 1:
        failures.append(f"status {status}, not 1")
    for a, b in (same_family, feed):
        if not any(line.startswith("copy ") and a in line and b in line for line in lines):
            failures.append(f"no copy named for {a} and {b}")
    if not any(line.startswith(f"dark {dark} ") for line in lines):
        failures.append(f"{dark} not named dark")
    return failures, lines


def gallery_faults(check, gallery, resources, work):
    """What the check missed in a Gallery holding one tree twice."""
    copy = work / "Gallery"
    shutil.copytree(gallery, copy)
    original = sorted(copy.glob("*.kovr"))[0]
    twin = copy / ("Twin of " + original.name)
    shutil.copyfile(original, twin)
    status, lines = run_check(check, copy, resources)
    failures = []
    if status != 1:
        failures.append(f"gallery status {status}, not 1")
    if not any(line.startswith("copy ") and original.name in line and twin.name in line
               for line in lines):
        failures.append(f"no copy named for {original.name} and {twin.name}")
    return failures, lines


def main():
    check, catalog, resources, work = (Path(a) for a in sys.argv[1:5])
    shutil.rmtree(work, ignore_errors=True)
    failures = []
    for find, folder in ((catalog_faults, catalog), (gallery_faults, catalog.parent / "Gallery")):
        missed, lines = find(check, folder, resources, work)
        failures += missed
        if missed:
            print("\n".join(lines))
    shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
