"""Asks an X window to close as a desktop does, or destroys it from outside.

usage: python3 window_request.py close|destroy WINDOW_ID

close sends the window the WM_DELETE_WINDOW message of WM_PROTOCOLS (what a
window manager sends for its close button); destroy calls XDestroyWindow
from this other client, as a crashed window manager or a tool could. Talks
to libX11 through ctypes: no module beyond the standard library.
"""
import ctypes
import ctypes.util
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x_protocols import protocols_message  # noqa: E402


def main():
    what, window = sys.argv[1], int(sys.argv[2], 0)
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.c_void_p]
    x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("window_request: no display")
    if what == "close":
        event = protocols_message(x.XInternAtom(display, b"WM_PROTOCOLS", 0), window,
                                  x.XInternAtom(display, b"WM_DELETE_WINDOW", 0))
        x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    elif what == "destroy":
        x.XDestroyWindow(display, window)
    else:
        sys.exit("window_request: close or destroy")
    x.XSync(display, 0)
    x.XCloseDisplay(display)


main()
