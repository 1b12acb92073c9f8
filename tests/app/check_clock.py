"""The display checks' clock, for their helpers in Python.

The checks count their waits and time limits on the wall clock less the
seconds that other work on the machine kept the check's processes from a
processor, which tests/support/load_clock.py writes to the file named by
KV_LOAD_CLOCK (browser_check_lib.sh starts it and names the file). A span
measured here is the time its processes could run in it: on an idle
machine the wall clock's, on a busy one less. Without the variable or the
file (a helper run by hand) nothing is lost and the clock is the wall
clock.
"""
import os
import time


def lost():
    """The seconds lost to other work since the check began, 0 when unknown."""
    path = os.environ.get("KV_LOAD_CLOCK")
    if not path:
        return 0.0
    try:
        with open(path) as f:
            return float(f.read().strip() or 0)
    except (OSError, ValueError):
        return 0.0


def now():
    """The check's clock in seconds: only its differences mean anything."""
    return time.monotonic() - lost()


def sleep(seconds):
    """Sleeps until SECONDS have passed on the check's clock."""
    until = now() + seconds
    while True:
        left = until - now()
        if left <= 0:
            return
        time.sleep(min(left, 0.05))
