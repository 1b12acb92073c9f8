"""Counts the movie decoders a program starts.

usage: python3 decoder_starts.py PID SECONDS

Looks at the children of the process PID every few milliseconds for
SECONDS and prints how many distinct kovrelin-decode-movie processes it
saw. A decoder lives for tens of milliseconds at least (its start alone,
under the sanitizers, takes longer than a look), so none is missed between
two looks on a machine that runs the program at all.
"""
import os
import sys
import time

DECODER = "kovrelin-decode-movie"


def children(pid):
    """The children of every thread of the process; all of the system's
    processes whose parent it is where the kernel lists no children."""
    found = set()
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return found
    listed = False
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                found.update(int(c) for c in f.read().split())
            listed = True
        except OSError:
            pass
    if listed:
        return found
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.add(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return found


def is_decoder(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            program = f.read().split(b"\0", 1)[0].decode(errors="replace")
    except OSError:
        return False
    return os.path.basename(program) == DECODER


def main():
    pid, seconds = int(sys.argv[1]), float(sys.argv[2])
    seen = set()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        seen.update(c for c in children(pid) - seen if is_decoder(c))
        time.sleep(0.003)
    print(len(seen))


if __name__ == "__main__":
    main()
