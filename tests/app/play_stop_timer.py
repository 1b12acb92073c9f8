"""Times how soon the browser shows a play's stop.

usage: python3 play_stop_timer.py WINDOW_ID MENU_HEIGHT escape|click|click-at:X,Y [AFTER]

With the pointer on the Play button: notes the preview, starts the play
with a click, waits until the button is lit (its text green) and the
preview shows a frame of the play (a play's frames are rendered at another
scale than the preview: the box changes), or with AFTER, AFTER seconds
from the button lit, whatever the preview shows (a play that first reads
its inputs again shows no frame until it has); then sends the stop:
Escape, another click on Play, or the pointer moved to the screen's point
X,Y (in another window) and a click there. Keys, moves and clicks go
through the XTest extension, as a user's come. Prints the
seconds from the stop to the first look at the button that finds no green
(the play shown at rest). AFTER and the printed seconds count on the
check's clock (check_clock.py): the time other work on the machine kept
the check's processes from a processor is no part of them. The window's pixels are read straight from the X
server, a few milliseconds a look. Talks to libX11 and libXtst through
ctypes: no module beyond the standard library. Exits with 1 when the play
never shows or never stops (each wait bounded only as a net).
"""
import ctypes
import ctypes.util
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_clock  # noqa: E402

ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
ESCAPE_KEYSYM = 0xFF1B
# The layout's boxes below the menu bar (x, y, width, height), as
# browser_layout_lib.sh gives them.
PLAY_BUTTON = (8, 326, 76, 22)
PREVIEW = (259, 214, 290, 218)
# How long a wait may take before the check gives up: a net, never a bound
# of the play.
NET_SECONDS = 300


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to bits_per_pixel.
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


def load(name):
    path = ctypes.util.find_library(name)
    if path is None:
        sys.exit("FAIL: no lib%s" % name)
    return ctypes.cdll.LoadLibrary(path)


x11 = load("X11")
xtst = load("Xtst")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                      ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]


def pixels(display, window, box, menu):
    """The box's pixels as (red, green) pairs of bytes, row by row."""
    x, y, w, h = box
    image = x11.XGetImage(display, window, x, y + menu, w, h, ALL_PLANES, Z_PIXMAP)
    if not image:
        sys.exit("FAIL: the window's pixels cannot be read")
    im = image.contents
    if im.bits_per_pixel != 32:
        sys.exit("FAIL: %d bits a pixel, 32 expected" % im.bits_per_pixel)
    raw = ctypes.string_at(im.data, im.bytes_per_line * h)
    x11.XFree(im.data)
    x11.XFree(image)
    # 32-bit pixels in the server's little-endian order: blue, green, red.
    return [raw[row * im.bytes_per_line:row * im.bytes_per_line + 4 * w] for row in range(h)]


def green_in_play(display, window, menu):
    """Pixels of the Play button whose green passes their red by 0.3."""
    count = 0
    for row in pixels(display, window, PLAY_BUTTON, menu):
        for i in range(0, len(row), 4):
            if row[i + 1] - row[i + 2] > 76:
                count += 1
    return count


def click(display):
    """A press and release of the first button where the pointer is."""
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XSync(display, 0)


def await_condition(what, holds):
    until = time.monotonic() + NET_SECONDS
    while not holds():
        if time.monotonic() > until:
            print("FAIL: %s within %d s" % (what, NET_SECONDS))
            sys.exit(1)
        time.sleep(0.01)


def main():
    window, menu, how = int(sys.argv[1], 0), int(sys.argv[2]), sys.argv[3]
    after = float(sys.argv[4]) if len(sys.argv) > 4 else None
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("FAIL: no display")
    still = pixels(display, window, PREVIEW, menu)
    click(display)
    await_condition("Play not lit", lambda: green_in_play(display, window, menu) > 30)
    if after is None:
        await_condition("no frame of the play shown",
                        lambda: pixels(display, window, PREVIEW, menu) != still)
    else:
        check_clock.sleep(after)
    if how == "escape":
        code = x11.XKeysymToKeycode(display, ESCAPE_KEYSYM)
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
    elif how.startswith("click-at:"):
        x, y = (int(v) for v in how[len("click-at:"):].split(","))
        xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
        x11.XSync(display, 0)
        click(display)
    else:
        click(display)
    x11.XSync(display, 0)
    sent = check_clock.now()
    await_condition("the play not shown stopped",
                    lambda: green_in_play(display, window, menu) == 0)
    print("%.3f" % max(check_clock.now() - sent, 0))


main()
