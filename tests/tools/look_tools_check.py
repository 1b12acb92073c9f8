"""The display checks' own look at a window and count of differing pixels
give what ImageMagick's import and compare give, on the machine's own
ImageMagick:

- kv_image_diff counts the pixels compare -metric AE -fuzz counts, on pairs
  of pictures with differences on both sides of each fuzz, and on the
  palette and grey pictures convert writes; it refuses pictures of two
  sizes and a file that is no picture;
- kv_window_shot saves a window, a crop of it and the screen as import
  saves them, and refuses a window that does not exist.

Usage: look_tools_check.py KV_WINDOW_SHOT KV_IMAGE_DIFF WORK (on a display)
"""
import os
import random
import struct
import subprocess
import sys
import zlib

shot_tool, diff_tool, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def path(name):
    return os.path.join(work, name)


def write_png(name, width, height, rgb):
    rows = b"".join(b"\0" + bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path(name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def compare_count(fuzz, a, b):
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", fuzz, path(a), path(b), "null:"],
                       capture_output=True, text=True)
    return r.stderr.split()[0].split(".")[0]


def diff_run(fuzz, a, b):
    return subprocess.run([diff_tool, "-fuzz", fuzz, path(a), path(b)], capture_output=True,
                          text=True)


# Pairs with channel differences around every fuzz the checks use.
random.seed(143)
steps = [0, 0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8, 9, 12, 13, 14, 25, 26, -128]
for pair in range(3):
    width, height = 48, 32
    a = [random.randrange(256) for _ in range(width * height * 3)]
    b = [min(255, max(0, v + random.choice(steps))) for v in a]
    write_png("a%d.png" % pair, width, height, a)
    write_png("b%d.png" % pair, width, height, b)
    for fuzz in ["1%", "2%", "3%", "5%", "10%"]:
        want = compare_count(fuzz, "a%d.png" % pair, "b%d.png" % pair)
        got = diff_run(fuzz, "a%d.png" % pair, "b%d.png" % pair).stdout.strip()
        check(got == want, "pair %d at %s: kv_image_diff %r, compare %s" % (pair, fuzz, got, want))

# What convert writes for the checks' references: a palette, a grey picture.
subprocess.run(["convert", "-size", "48x32", "xc:rgb(48,48,52)", path("palette.png")], check=True)
subprocess.run(["convert", "-size", "48x32", "xc:rgb(85,85,85)", path("grey.png")], check=True)
for reference in ["palette.png", "grey.png"]:
    for fuzz in ["2%", "3%"]:
        want = compare_count(fuzz, "a0.png", reference)
        got = diff_run(fuzz, "a0.png", reference).stdout.strip()
        check(got == want, "%s at %s: kv_image_diff %r, compare %s" % (reference, fuzz, got, want))

write_png("small.png", 4, 4, [0] * 48)
r = diff_run("3%", "a0.png", "small.png")
check(r.returncode == 1 and r.stdout == "" and "sizes differ" in r.stderr,
      "two sizes: status %d, %r %r" % (r.returncode, r.stdout, r.stderr))
with open(path("not.png"), "w") as f:
    f.write("not a picture")
r = diff_run("3%", "a0.png", "not.png")
check(r.returncode == 1 and r.stdout == "", "no picture: status %d, %r" % (r.returncode, r.stdout))

# A window shows a picture (ImageMagick's display); the tool and import
# save the same pixels of the window, whole and cropped, and of the screen.
width, height = 320, 200
write_png("shown.png", width, height, [random.randrange(256) for _ in range(width * height * 3)])
viewer = subprocess.Popen(["display", "-title", "look_tools_check", "-geometry", "+30+20",
                           path("shown.png")])
try:
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                             "^look_tools_check$"], capture_output=True, text=True,
                            timeout=60).stdout.split()[0]
    for name, target, crop in [("window", window, []),
                               ("crop", window, ["-crop", "70x30+250+180", "+repage"]),
                               ("screen", "root", [])]:
        subprocess.run(["import", "-window", target, *crop, path("import_%s.png" % name)],
                       check=True)
        r = subprocess.run([shot_tool, "-window", target, *crop, path("shot_%s.png" % name)],
                           capture_output=True, text=True)
        check(r.returncode == 0, "%s: kv_window_shot status %d: %s" % (name, r.returncode, r.stderr))
        differing = compare_count("0%", "import_%s.png" % name, "shot_%s.png" % name)
        check(differing == "0", "%s: %s pixels differ from import's" % (name, differing))
finally:
    viewer.kill()
r = subprocess.run([shot_tool, "-window", "0x7fffffe", path("gone.png")], capture_output=True,
                   text=True)
check(r.returncode == 1 and not os.path.exists(path("gone.png")),
      "a window that does not exist: status %d" % r.returncode)

print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
