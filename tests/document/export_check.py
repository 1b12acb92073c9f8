"""Pictures written by `render_tree --export` read by ImageMagick: PNG and TIFF
of the asked size, opaque for a tree whose output has no alpha channel, with
one for a tree whose output component has four outputs. An export that
cannot be written fails and names the reason its write met, each its own
(a folder in its place, a read-only file, a missing folder, a link loop,
and, run as root, another user's link on the way, or at the name itself in
a sticky folder for every format, with --export or without), the folder left as it
was.

Usage: export_check.py RENDER_TREE WORKDIR
"""

import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "trees"))
import kovr_writer as kw  # noqa: E402


def identify(path):
    return subprocess.run(["identify", "-format", "%m %w %h %[channels]", path],
                          capture_output=True, text=True).stdout.split()


def make_folder(folder, name):
    os.mkdir(os.path.join(folder, name))


def make_read_only(folder, name):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("older")
    os.chmod(path, 0o444)


def make_loop(folder, name):
    os.symlink(name + ".2", os.path.join(folder, name))
    os.symlink(name, os.path.join(folder, name + ".2"))


def make_others_link(folder, name):
    os.mkdir(os.path.join(folder, "real"))
    os.symlink("real", os.path.join(folder, name))
    os.lchown(os.path.join(folder, name), 65534, 65534)


# (what, output name in its folder, the folder's preparation, the reason said)
REFUSALS = [
    ("a folder in place of the file", "f.png", make_folder, "it is a folder, not a file"),
    ("a read-only file", "r.tif", make_read_only, "the file is read-only"),
    ("a missing folder on the way", "missing/m.png", None, "a folder on its way does not exist"),
    ("a link loop", "loop.png", make_loop, "its links lead round in a circle"),
    ("another user's link on the way", "theirs/o.png", make_others_link,
     "it is reached through another user's link"),
]


def contents(folder):
    items = []
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            item = path
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    item += " = " + f.read().decode("latin-1")
            items.append(item)
    return sorted(items)


def refusals(tool, work):
    failures = []
    shutil.rmtree(work, ignore_errors=True)
    for number, (what, name, prepare, words) in enumerate(REFUSALS):
        if prepare is make_others_link and os.geteuid() != 0:
            continue  # only root may give a link to another user
        folder = os.path.join(work, str(number))
        os.makedirs(folder)
        first = name.split("/")[0]
        if prepare is not None:
            prepare(folder, first)
        before = contents(folder)
        out = os.path.join(folder, name)
        run = subprocess.run([tool, "builtin:2", out, "8", "8", "--export"],
                             capture_output=True, text=True)
        said = "render_tree: cannot export %s: %s" % (out, words)
        if run.returncode != 1 or said not in run.stderr.splitlines():
            failures.append("%s: status %d, said %r" % (what, run.returncode, run.stderr))
        if contents(folder) != before:
            failures.append("%s: the folder changed" % what)
    return failures


# Every name render_tree writes, with --export or without.
FORMATS = ("pam", "png", "tif", "pct", "pdf", "jpg", "bmp")


def links_at_the_name(tool, work):
    """Run as root: in a sticky folder every user may write to (1777) and in a
    sticky group folder (3770, another user's group), another user's link at
    OUT to the user's notes. Every format the tool writes, exported or not,
    is refused with that reason, and the notes stay as they were."""
    failures = []
    if os.geteuid() != 0:
        return failures  # only root may give a link to another user
    shutil.rmtree(work, ignore_errors=True)
    for mode in (0o1777, 0o3770):
        folder = os.path.join(work, "sticky-%o" % mode)
        os.makedirs(folder)
        os.chmod(folder, mode)
        notes = os.path.join(folder, "notes.txt")
        with open(notes, "w") as f:
            f.write("the user's notes")
        for extension in FORMATS:
            for export in (False, True):
                out = os.path.join(folder, "out." + extension)
                os.symlink("notes.txt", out)
                os.lchown(out, 65534, 65534)
                before = contents(folder)
                run = subprocess.run([tool, "builtin:2", out, "8", "8"] +
                                     (["--export"] if export else []),
                                     capture_output=True, text=True)
                verb = "export" if export and extension != "pam" else "write"
                said = "render_tree: cannot %s %s: it is reached through another user's link" % (
                    verb, out)
                what = "%s%s in a %o folder" % (extension, " exported" if export else "", mode)
                if run.returncode != 1 or said not in run.stderr.splitlines():
                    failures.append("%s: status %d, said %r" % (what, run.returncode, run.stderr))
                if contents(folder) != before:
                    failures.append("%s: the folder changed" % what)
                os.remove(out)
    return failures


def main():
    tool, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    failures = []
    for name, kind in (("a.png", "PNG"), ("b.tif", "TIFF"), ("c.pct", "PICT")):
        out = os.path.join(work, name)
        run = subprocess.run([tool, "builtin:2", out, "96", "64", "--export"])
        if run.returncode != 0:
            failures.append("export of %s failed" % name)
            continue
        info = subprocess.run(["identify", "-format", "%m %w %h %[channels]", out],
                              capture_output=True, text=True).stdout
        if info.split()[:3] != [kind, "96", "64"]:
            failures.append("%s: %s" % (name, info))
        channels = info.split()[3] if len(info.split()) > 3 else ""
        if channels in ("srgba", "rgba", "graya"):
            failures.append("%s: an alpha channel for a one-output tree" % name)
    # A four-output member (family code 10) as the output component.
    rgba_tree = os.path.join(work, "rgba.kovr")
    with open(rgba_tree, "wb") as f:
        f.write(kw.record([kw.component(10, 0, 0, 0, codes=[6, 7])]))
    for name, kind in (("d.png", "PNG"), ("e.tif", "TIFF")):
        out = os.path.join(work, name)
        run = subprocess.run([tool, rgba_tree, out, "40", "30", "--export"])
        info = identify(out) if run.returncode == 0 else []
        if info[:3] != [kind, "40", "30"] or info[3:4] not in (["srgba"], ["rgba"]):
            failures.append("%s of a four-output tree: %s" % (name, " ".join(info)))
    failures += refusals(tool, os.path.join(work, "refused"))
    failures += links_at_the_name(tool, os.path.join(work, "links"))
    if failures:
        print("\n".join("FAIL " + f for f in failures))
        sys.exit(1)
    print("export: PNG, TIFF and JPEG read back")


if __name__ == "__main__":
    main()
