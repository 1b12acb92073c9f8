"""Still pictures written by type, read back by ImageMagick and pdfinfo.

`render_tree --export OUT` (the program's picture export of a render) and
`movie_tool still IN OUT` (the still export of a picture buffer) write the
type that OUT's extension names (render_tree a PAM file for ".pam" too, of
the export's render). For each extension of the table, the file
is read back as that format at the size asked, with the pixels of the PNG
written the same way (JPEG close: a lossy format). A name whose extension
names no type the tool writes is refused with a message and nothing is
written under it.

Usage: still_export_check.py RENDER_TREE MOVIE_TOOL WORKDIR
"""
import os
import subprocess
import sys

WIDTH, HEIGHT = 96, 64
# Extension, the format ImageMagick names, whether the pixels are exact.
TABLE = [("png", "PNG", True), ("tif", "TIFF", True), ("tiff", "TIFF", True),
         ("pct", "PICT", True), ("jpg", "JPEG", False), ("jpeg", "JPEG", False),
         ("JPG", "JPEG", False), ("bmp", "BMP", True)]
REFUSED = ["gif", "xyz", "png.txt"]
LOSSY_MEAN = 6.0
failures = []


def fail(text):
    failures.append(text)
    print("FAIL", text)


def identify(path):
    run = subprocess.run(["identify", "-format", "%m %w %h", path], capture_output=True,
                         text=True)
    return run.stdout.split()


def rgb(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout


def check_file(who, path, kind, exact, reference):
    info = identify(path)
    # ImageMagick names BMP files of the Windows 3 header "BMP3".
    if len(info) != 3 or not info[0].startswith(kind) or info[1:] != [str(WIDTH), str(HEIGHT)]:
        fail(f"{who} {os.path.basename(path)}: read as {' '.join(info) or 'nothing'}")
        return
    pixels = rgb(path)
    if len(pixels) != len(reference):
        fail(f"{who} {os.path.basename(path)}: {len(pixels)} bytes of pixels")
        return
    diffs = [abs(a - b) for a, b in zip(pixels, reference)]
    mean = sum(diffs) / len(diffs)
    # JPEG at its best quality still halves the colour resolution: a few
    # levels on average over this fine-grained picture (another picture is
    # tens of levels away).
    if max(diffs) != 0 if exact else mean > LOSSY_MEAN:
        fail(f"{who} {os.path.basename(path)}: pixels differ (mean {mean:.2f}, max {max(diffs)})")


def check_refused(who, command, path):
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode == 0 or not run.stderr.strip() or os.path.exists(path):
        fail(f"{who} {os.path.basename(path)}: status {run.returncode}, "
             f"message {run.stderr.strip()!r}, written {os.path.exists(path)}")


def check_render_tree(tool, work):
    def export(name):
        path = os.path.join(work, "render." + name)
        return path, [tool, "builtin:2", path, str(WIDTH), str(HEIGHT), "--export"]

    reference_path, command = export("png")
    subprocess.run(command, check=True)
    reference = rgb(reference_path)
    for ext, kind, exact in TABLE:
        path, command = export(ext)
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0:
            fail(f"render_tree {ext}: status {run.returncode} {run.stderr.strip()}")
            continue
        check_file("render_tree", path, kind, exact, reference)
    # The export has no PAM type of its own: its render is written as PAM,
    # as the tool writes one without --export.
    path, command = export("pam")
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"render_tree pam: status {run.returncode} {run.stderr.strip()}")
    else:
        check_file("render_tree", path, "PAM", True, reference)
    path, command = export("pdf")
    subprocess.run(command, check=True)
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    if f"Page size:       {WIDTH} x {HEIGHT} pts" not in info:
        fail(f"render_tree pdf: {info!r}")
    for ext in REFUSED:
        check_refused("render_tree", *reversed(export(ext)))
        path = os.path.join(work, "plain." + ext)
        check_refused("render_tree (no --export)",
                      [tool, "builtin:2", path, str(WIDTH), str(HEIGHT)], path)
    return reference_path, reference


def check_movie_tool(tool, source, reference, work):
    for ext, kind, exact in TABLE:
        path = os.path.join(work, "still." + ext)
        run = subprocess.run([tool, "still", source, path], capture_output=True, text=True)
        if run.returncode != 0:
            fail(f"movie_tool {ext}: status {run.returncode} {run.stderr.strip()}")
            continue
        check_file("movie_tool", path, kind, exact, reference)
    for ext in REFUSED + ["pdf"]:
        path = os.path.join(work, "still." + ext)
        check_refused("movie_tool", [tool, "still", source, path], path)


def main():
    render_tree, movie_tool, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    source, reference = check_render_tree(render_tree, work)
    check_movie_tool(movie_tool, source, reference, work)
    print("still export:", "ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
