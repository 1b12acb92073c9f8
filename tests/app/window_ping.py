"""Measures how soon a window's program answers, as a desktop's pings do.

usage: python3 window_ping.py WINDOW_ID SECONDS [LIMIT]

Sends the window the _NET_WM_PING message of WM_PROTOCOLS for SECONDS,
0.1 s after the one before was answered (a window manager asks the same of
a window and calls it hung when no answer comes), and notes how long each
answer took: the program answers only from its main loop. Prints the
number of pings, the longest wait and how many waited more than LIMIT
seconds (0.5 by default); exits with 1 when any did. A ping unanswered
30 s after the end counts with the time it waited. Every span counts on
the check's clock (check_clock.py): the seconds other work on the machine
kept the check's processes from a processor are no part of a wait. Talks
to libX11 through ctypes: no module beyond the standard library.
"""
import ctypes
import ctypes.util
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_clock import now  # noqa: E402
from x_protocols import CLIENT_MESSAGE, Event, protocols_message  # noqa: E402

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
NO_EVENT_MASK = 0


def main():
    window = int(sys.argv[1], 0)
    seconds = float(sys.argv[2])
    limit = float(sys.argv[3]) if len(sys.argv) > 3 else 0.5
    interval = 0.1
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.c_void_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    ping = x.XInternAtom(display, b"_NET_WM_PING", 0)
    root = x.XDefaultRootWindow(display)
    # The answer goes to the root window, for its window manager.
    x.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
    waits = []
    end = now() + seconds
    stamp = 1
    while now() < end:
        event = protocols_message(protocols, window, ping, stamp, window)
        sent = now()
        x.XSendEvent(display, window, 0, NO_EVENT_MASK, ctypes.byref(event))
        x.XFlush(display)
        answered = False
        while not answered and now() < end + 30:
            while x.XPending(display):
                got = Event()
                x.XNextEvent(display, ctypes.byref(got))
                if (got.type == CLIENT_MESSAGE and got.xclient.message_type == protocols
                        and got.xclient.data[0] == ping and got.xclient.data[1] == stamp):
                    answered = True
            if not answered:
                time.sleep(0.002)
        waits.append(now() - sent)
        stamp += 1
        time.sleep(interval)
    late = sum(1 for w in waits if w > limit)
    print("pings %d, longest %.3f s, %d over %.2f s" %
          (len(waits), max(waits) if waits else 0, late, limit))
    sys.exit(1 if late else 0)


if __name__ == "__main__":
    main()
