"""The running program's D-Bus actions, from outside.

Payloads are built here from their documented layouts with struct and sent
with gdbus (org.freedesktop.Application.ActivateAction):
  opcd: u32 opcode little-endian, then data (324 bytes used at most);
  opcf: u32 opcode, then one record (u32 type, u8 state, u8 folder flag,
        64 bytes name, u16 length n + n bytes parent path), or any block.
Checks: 'opcd' 504 darkens the window's bottom 32 pixels (ImageMagick
reads the screenshots); a table of payloads (each action, several opcodes,
data of 0 to 400 bytes of zeros, of 'A' and of random bytes) leaves the
program running and answering on the bus; after an 'opcd' 'new ' with data,
a second start with a tree file in another folder hands it over, ends, and
the file shows in a visible browser (two browsers are visible, the front
one changed); "quit" ends the program.

usage: python3 dbus_check.py PROGRAM WORK_FOLDER EXAMPLES_FOLDER
(the first tree file of the examples, in name order, is handed over)
(run under xvfb-run -a dbus-run-session)
"""

import os
import random
import shutil
import struct
import subprocess
import sys
import time

APP_ID = "org.kovrelin.Qjpr"
OBJECT_PATH = "/org/kovrelin/Qjpr"
# The window's client area (menu bar included) at 40,40, 640 x 480.
BAND = "640x32+40+488"
WINDOW = "640x480+40+40"


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def fourcc(text):
    return struct.unpack(">I", text.encode("ascii"))[0]


def opcd(opcode, data=b""):
    return struct.pack("<I", opcode) + data


def record(type_code, name, parent):
    encoded = name.encode("utf-8")[:63]
    path = parent.encode("utf-8")
    return (struct.pack("<IBB", fourcc(type_code), 3, 0) + bytes([len(encoded)]) +
            encoded.ljust(63, b"\0") + struct.pack("<H", len(path)) + path)


def gvariant_bytes(payload):
    return "[<@ay [" + ", ".join("0x%02x" % b for b in payload) + "]>]"


def activate(action, payload=None):
    parameter = "@av []" if payload is None else gvariant_bytes(payload)
    result = subprocess.run(
        ["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", OBJECT_PATH,
         "--method", "org.freedesktop.Application.ActivateAction", action, parameter, "{}"],
        capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        fail("gdbus %s: %s" % (action, result.stderr.strip()))


def answering():
    """The program's main loop answers a call that it handles itself."""
    result = subprocess.run(
        ["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", OBJECT_PATH,
         "--method", "org.gtk.Actions.List"], capture_output=True, text=True, timeout=30)
    return result.returncode == 0 and "opcd" in result.stdout


def visible_browsers():
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                             "^Kovrelin Browser$"], capture_output=True, text=True, timeout=30)
    return len(result.stdout.split())


def payload_table():
    """(what, action, payload): every action, opcodes that only draw or do
    nothing, and 'ofsr', whose data stands for a file record; data of 0 to
    400 bytes."""
    rng = random.Random(91)
    contents = {"zeros": lambda n: bytes(n), "A": lambda n: b"A" * n,
                "random": lambda n: bytes(rng.randrange(256) for _ in range(n))}
    table = [("opcd short %d" % n, "opcd", bytes(range(1, n + 1))) for n in range(4)]
    table += [("opcf short %d" % n, "opcf", bytes(range(1, n + 1))) for n in range(4)]
    for action in ("opcd", "opcf"):
        for code in ("ofsr", "zzzz", 504, 51, 502):
            opcode = fourcc(code) if isinstance(code, str) else code
            for length in (0, 1, 68, 71, 72, 75, 76, 77, 320, 344, 396):
                for name, make in contents.items():
                    table.append(("%s %s %d %s" % (action, code, length, name), action,
                                  opcd(opcode, make(length))))
    return table


def name_has_owner():
    result = subprocess.run(
        ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
         "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", APP_ID],
        capture_output=True, text=True, timeout=30)
    return "true" in result.stdout


def grab(area, path):
    subprocess.run(["import", "-window", "root", "-crop", area, "+repage", path], check=True,
                   timeout=30)


def differing_pixels(a, b):
    # compare prints the count on standard error and ends with 1 when they differ.
    out = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True,
                         text=True, timeout=30)
    return int(float(out.stderr.split()[0]))


def band_mean(path):
    grab(BAND, path)
    out = subprocess.run(["convert", path, "-colorspace", "gray", "-format", "%[fx:mean]",
                          "info:"], capture_output=True, text=True, check=True, timeout=30)
    return float(out.stdout)


def main():
    program, work, examples = sys.argv[1:4]
    trees = sorted(os.path.join(d, f) for d, _, files in os.walk(examples) for f in files
                   if f.endswith(".kovr"))
    if not trees:
        fail("no tree files in " + examples)
    tree = trees[0]
    shutil.rmtree(work, ignore_errors=True)
    # The program starts on an empty folder; the tree handed over later lies
    # in another one.
    folder = os.path.join(work, "empty")
    handed = os.path.join(work, "trees", "sub", "handed.kovr")
    os.makedirs(folder)
    os.makedirs(os.path.dirname(handed))
    os.makedirs(os.path.join(work, "config"))
    shutil.copy(tree, handed)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    log = open(os.path.join(work, "out.txt"), "w")
    browser = subprocess.Popen([program, folder], env=env, stdout=log, stderr=log)
    try:
        deadline = time.time() + 60
        while not name_has_owner():
            if time.time() > deadline or browser.poll() is not None:
                fail("the program never owned " + APP_ID)
            time.sleep(0.3)
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                        "^Kovrelin Browser$"], capture_output=True, timeout=60)
        time.sleep(2)

        before = band_mean(os.path.join(work, "before.png"))
        activate("opcd", opcd(504))
        time.sleep(1)
        after = band_mean(os.path.join(work, "after.png"))
        print("bottom band mean before %.3f, after 504 %.3f" % (before, after))
        if not after <= before * 0.75 + 0.01:
            fail("'opcd' 504 did not darken the bottom band")

        # Payloads the program must decode or refuse without reading past
        # them; it stays up and answers after each.
        table = payload_table()
        table.append(("opcf a record of a missing file", "opcf",
                      opcd(fourcc("ofsr"), record("qjKv", "missing.kv", folder))))
        # Whether it answers is asked once the payloads of an action and
        # opcode are sent (each gdbus call is a process of its own).
        for index, (what, action, payload) in enumerate(table):
            activate(action, payload)
            if browser.poll() is not None:
                fail("the program ended after '%s'" % what)
            group = what.rsplit(" ", 2)[0]
            last_of_group = (index + 1 == len(table) or
                             table[index + 1][0].rsplit(" ", 2)[0] != group)
            if last_of_group and not answering():
                fail("the program does not answer after '%s'" % what)
        print("%d payloads: the program still runs and answers" % len(table))

        # 'new ' from outside makes a browser that shows, whatever its data.
        activate("opcd", opcd(fourcc("new "), b"hide"))
        deadline = time.time() + 30
        while visible_browsers() < 2 and time.time() < deadline:
            time.sleep(0.3)
        if visible_browsers() != 2:
            fail("'opcd' 'new ' with data did not make a visible browser")
        time.sleep(2)
        shown_before = os.path.join(work, "window_before.png")
        grab(WINDOW, shown_before)
        second = subprocess.run([program, handed], env=env, capture_output=True, timeout=60)
        if second.returncode != 0:
            fail("the second start ended with %d" % second.returncode)
        time.sleep(1)
        if browser.poll() is not None:
            fail("the program ended after a file was handed over")
        time.sleep(2)
        shown_after = os.path.join(work, "window_after.png")
        grab(WINDOW, shown_after)
        changed = differing_pixels(shown_before, shown_after)
        print("window pixels changed by the handed-over file: %d" % changed)
        if changed < 1000:
            fail("the running program did not show the handed-over file")
        if visible_browsers() != 2:
            fail("the handed-over file did not show in a visible browser")

        activate("quit")
        try:
            status = browser.wait(timeout=30)
        except subprocess.TimeoutExpired:
            fail("'quit' did not end the program")
        if status != 0:
            fail("the program ended with %d after 'quit'" % status)
    finally:
        if browser.poll() is None:
            browser.kill()
    print("dbus_check passed")


if __name__ == "__main__":
    main()
