"""The desktop clipboard round trip, checked with xclip on a virtual display:
a picture that clipboard_tool copies through the program's clipboard code is
read by xclip as a PNG of the same pixels, and a PNG that xclip offers is
pasted by the program (GenericPaste) unchanged; the copying tool keeps
serving until xclip takes the clipboard and then ends with status 0. The
PNGs are written and read with zlib and struct only."""
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

from png_decode import decode_png  # beside this file (zlib and struct only)

DEADLINE = 30  # seconds any one step may take
SERVE_LIMIT = 20  # seconds clipboard_tool copy serves at most


def write_png(path, width, height, rgba):
    """An 8-bit RGBA PNG of the pixels (rows of width * 4 bytes)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def rgba_of(path):
    """(width, height, RGBA bytes) of a grey, RGB or RGBA PNG."""
    width, height, _, channels, rows = decode_png(path)
    out = bytearray()
    for row in rows:
        for x in range(width):
            p = row[x * channels:(x + 1) * channels]
            if channels == 1:
                p = p * 3
            out += bytes(p[:3]) + (bytes(p[3:4]) if channels == 4 else b"\xff")
    return width, height, bytes(out)


def picture(width, height, seed):
    """Pixels with every kind of alpha: opaque, half and fully transparent."""
    rgba = bytearray()
    for y in range(height):
        for x in range(width):
            alpha = (255, 128, 0, 255, 37)[(x + y + seed) % 5]
            rgba += bytes(((x * 19 + seed) % 256, (y * 31) % 256, (x * y + 7 * seed) % 256, alpha))
    return bytes(rgba)


def xclip(*args, **kw):
    return subprocess.run(["xclip", "-selection", "clipboard", *args], timeout=DEADLINE, **kw)


def wait_for_png_offer():
    """Waits until the clipboard's owner offers image/png."""
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        targets = xclip("-t", "TARGETS", "-o", capture_output=True)
        if b"image/png" in targets.stdout:
            return
        time.sleep(0.05)
    raise AssertionError("xclip never offered image/png")


def check_copy(tool, folder):
    """The copied picture reads back as the same PNG, and the tool serves it
    until another program takes the clipboard: then it ends at once with
    status 0 (its own time limit would end it with status 1)."""
    source = folder / "copied.png"
    write_png(source, 13, 7, picture(13, 7, 1))
    copier = subprocess.Popen([tool, "copy", str(source), str(SERVE_LIMIT)], stdout=subprocess.PIPE)
    taker = None
    try:
        assert copier.stdout.readline().strip() == b"serving", "clipboard_tool copy failed"
        read = folder / "read-by-xclip.png"
        with open(read, "wb") as out:
            xclip("-t", "image/png", "-o", stdout=out, check=True)
        assert rgba_of(read) == rgba_of(source), "xclip read other pixels than were copied"
        assert copier.poll() is None, "clipboard_tool stopped serving after one request"
        taker = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        taker.stdin.write(b"some text")
        taker.stdin.close()
        started = time.monotonic()
        status = copier.wait(timeout=DEADLINE)
        took = time.monotonic() - started
        assert status == 0, f"clipboard_tool ended with status {status} after {took:.1f} s"
        assert took < SERVE_LIMIT / 2, f"clipboard_tool took {took:.1f} s to notice"
        print(f"clipboard_tool let go of the clipboard {took:.2f} s after xclip took it")
    finally:
        for process in (copier, taker):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()


def check_paste(tool, folder):
    source = folder / "offered.png"
    write_png(source, 9, 11, picture(9, 11, 2))
    offer = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png",
                              "-i", str(source)], stdout=subprocess.DEVNULL)
    try:
        wait_for_png_offer()
        pasted = folder / "pasted.png"
        subprocess.run([tool, "paste", str(pasted)], timeout=DEADLINE, check=True)
        assert rgba_of(pasted) == rgba_of(source), "the program pasted other pixels than xclip offered"
    finally:
        offer.terminate()
        offer.wait()


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        folder = Path(tmp)
        check_copy(tool, folder)
        check_paste(tool, folder)
    print("clipboard round trip: ok")


if __name__ == "__main__":
    main()
