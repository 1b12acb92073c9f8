"""Notes every top-level window that shows on a bare X server from now on.

usage: python3 window_maps.py

Watches the root window's children (SubstructureNotify) and prints, for
each one mapped, its id, "popup" for one the window manager would not
manage (a menu, a tooltip, an entry's completions) or "window" for a
window of its own, and its name (WM_NAME; "?" when it has none or went
first), one a line, at once; "watching" once the watch is set up. Runs
until it is ended. Without a window manager every window a program shows
is a child of the root, so a dialog shown even for an instant is noted.
Talks to libX11 through ctypes: no module beyond the standard library.
"""
import ctypes
import ctypes.util
import sys

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class MapEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("event", ctypes.c_ulong),
        ("window", ctypes.c_ulong),
        ("override_redirect", ctypes.c_int),
    ]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", MapEvent), ("pad", ctypes.c_long * 24)]


# A window gone before its name is read is an error the watch lives with.
ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ErrorHandler(lambda display, error: 0)


def main():
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler.argtypes = [ErrorHandler]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("window_maps: no display")
    x.XSetErrorHandler(ignore_errors)
    x.XSelectInput(display, x.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    x.XSync(display, 0)
    print("watching", flush=True)
    event = Event()
    while True:
        x.XNextEvent(display, ctypes.byref(event))
        if event.type != MAP_NOTIFY:
            continue
        window = event.xmap.window
        name = ctypes.c_char_p()
        shown = "?"
        if x.XFetchName(display, window, ctypes.byref(name)) and name.value is not None:
            shown = name.value.decode("utf-8", "replace")
            x.XFree(ctypes.cast(name, ctypes.c_void_p))
        kind = "popup" if event.xmap.override_redirect else "window"
        print("0x%x %s %s" % (window, kind, shown), flush=True)


main()
