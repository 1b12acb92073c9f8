#!/usr/bin/env python3
"""Independent checks of the sound effects through effect_tool.

- The stored biquad coefficients give the magnitude response of the
  textbook designs: the general designer (types 1-6, bandwidth in octaves,
  stored with the feedback terms negated so that the step adds them), and
  the high-pass and low-pass of modes 1 and 2 (poles at r e^(+-j theta),
  stored for the step that subtracts them).
- An impulse through the echo (mode 6) comes back after 200 ms.
- A filter file written by the tool reads back with struct: big-endian,
  version 5, the 16-bit values of mode 13 in the reversed bytes of p5.
- Damaged files (short, unknown mode, huge times) run to a finite output:
  dry for an unknown mode, the running echo for a short file; a file with
  a NaN is refused with its reason, and so are files cut to 0 to 135
  bytes (read ends with status 1, a run goes on with the echo).
- 100 hostile filter files over every mode (NaN, infinities, 1e300,
  negative and huge feedbacks, gains and delays, odd variants) each give a
  finite output or a clear refusal: a refusal exactly when a double the
  mode reads is not finite.

usage: effects_check.py EFFECT_TOOL
"""
import array
import cmath
import math
import os
import struct
import subprocess
import sys
import tempfile

RATE = 44100.0
TOOL = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def tool(*args):
    return subprocess.run([TOOL, *map(str, args)], check=True, capture_output=True,
                          text=True).stdout


def stored(type_, f, q):
    return [float(v) for v in tool("design", type_, f, q).split()]


def response(num, den, w):
    z1 = cmath.exp(-1j * w)
    n = num[0] + num[1] * z1 + num[2] * z1 * z1
    d = den[0] + den[1] * z1 + den[2] * z1 * z1
    return abs(n / d)


def textbook(type_, f, q):
    """(gain, numerator, denominator) from the design table."""
    w = 2 * math.pi * max(f, 21.5332) / RATE
    octaves = max(6 * q, 1 / 12)
    A = 2 ** octaves
    Q = math.sqrt(A) / (A - 1)
    al = math.sin(w) / (2 * Q)
    c = math.cos(w)
    table = {
        1: ((1, -2 * c, 1), (1 + al, -2 * c, 1 - al), 0.75),
        2: ((1 + 8 * al, -2 * c, 1 - 8 * al), (1 + al / 8, -2 * c, 1 - al / 8), 0.072),
        3: (((1 + c) / 2, -(1 + c), (1 + c) / 2), (1 + al, -2 * c, 1 - al), 2 * w / math.pi + 1),
        4: (((1 - c) / 2, 1 - c, (1 - c) / 2), (1 + al, -2 * c, 1 - al), 1.0),
        5: ((al, 0, -al), (1 + al, -2 * c, 1 - al), (1 - q * q) * 0.8 + 0.8),
    }
    table[6] = table[2]
    num, den, gain = table[type_]
    return gain, num, den


def check_designs():
    freqs = [k * math.pi / 16 for k in range(1, 16)]
    for type_ in range(1, 7):
        for f, q in [(0.0, 0.3), (2000.0, 0.05), (15000.0, 1.2)]:
            g, a1, a2, b0, b1, b2 = stored(type_, f, q)
            tg, tnum, tden = textbook(type_, f, q)
            for w in freqs:
                ours = g * response((b0, b1, b2), (1, -a1, -a2), w)
                want = tg * response(tnum, tden, w)
                check(abs(ours - want) <= 1e-9 * max(1.0, want),
                      f"type {type_} f {f} q {q} w {w:.3f}: {ours} vs {want}")
    # Modes 1 and 2: r from the resonance, theta from the frequency.
    for kind in ("hp", "lp"):
        for f, q in [(21.533203125, 0.0), (5000.0, 0.9)]:
            g, a1, a2, b0, b1, b2 = stored(kind, f, q)
            theta = (f - 21.533203125) / (RATE / 2) * math.pi
            if kind == "hp":
                r = 0.5 - 0.49 * q
                want_g, num = 2.0, (1, -1, 0)
            else:
                r = 0.8 - 0.3 * q * (math.pi / 2 - theta) / (math.pi / 2)
                want_g, num = 1.5, (1, 1 - q, 0)
            want_g *= math.sqrt((1 - r) ** 2 * (1 - 2 * r * math.cos(2 * theta) + r * r))
            den = (1, -2 * r * math.cos(theta), r * r)
            for w in freqs:
                ours = g * response((b0, b1, b2), (1, a1, a2), w)
                want = want_g * response(num, den, w)
                check(abs(ours - want) <= 1e-9 * max(1.0, want), f"{kind} f {f} q {q} w {w:.3f}")


def write_raw(path, frames):
    array.array("f", frames).tofile(open(path, "wb"))


def read_raw(path):
    a = array.array("f")
    with open(path, "rb") as fh:
        a.frombytes(fh.read())
    return a


def check_echo(tmp):
    n = 12000
    samples = [0.0] * (2 * n)
    samples[0] = samples[1] = 1.0
    src, out = os.path.join(tmp, "impulse.raw"), os.path.join(tmp, "echo.raw")
    write_raw(src, samples)
    tool("run", 6, src, out)
    y = read_raw(out)
    left = [abs(y[2 * i]) for i in range(n)]
    late = max(range(100, n), key=lambda i: left[i])
    # 200 ms is 8,820 samples; the 11-tap smoothing centres the echo a few
    # samples later.
    check(abs(late - 8820) <= 8, f"echo peak at {late}, not near 8820")
    check(all(math.isfinite(v) for v in y), "echo output finite")


def check_file(tmp):
    path = os.path.join(tmp, "ws.tef")
    tool("write", 13, path)
    data = open(path, "rb").read()
    check(len(data) == 136, f"file size {len(data)}")
    fields = struct.unpack(">iBBhii7d", data[:72])
    version, variant, active, mode, t1, t2 = fields[:6]
    check((version, variant, mode, t1, t2) == (5, 0, 13, 248, 252), f"header {fields[:6]}")
    check(active == 0, "the written defaults are inactive settings")
    p1, p2, p3, p4 = fields[6:10]
    check((p1, p2, p3, p4) == (0.8, 3.0, 0.2, 0.3), f"doubles {fields[6:10]}")
    values = struct.unpack("<4h", data[48:56][::-1])
    check(values == (32, 128, 164, 92), f"16-bit values {values}")
    check(data[72:] == bytes(64), "reserved bytes zero")
    printed = dict(line.split(" ", 1) for line in tool("read", path).splitlines())
    check(printed["values"].split()[4:] == ["32", "128", "164", "92"], "tool reads the values")
    check(float(printed["p4"]) == 0.3 and int(printed["time2"]) == 252, "tool reads the fields")


def check_damaged(tmp):
    n = 4096
    noise = [math.sin(i * 0.37) * 0.5 for i in range(2 * n)]
    src = os.path.join(tmp, "noise.raw")
    write_raw(src, noise)
    good = struct.pack(">iBBhii7d", 5, 0, 1, 6, 200, 200, 0.6, 0.6, 0.5, 1.0, 0, 0.5, 1.0)
    cases = {
        "short": good[:100],
        "unknown mode": struct.pack(">iBBhii7d", 5, 0, 1, 99, 200, 200, 0.6, 0.6, 0.5, 1, 0, 0.5,
                                    1.0) + bytes(64),
        "huge times": struct.pack(">iBBhii7d", 5, 0, 1, 6, 2**31 - 1, -2**31, 0.6, 0.6, 0.5, 1, 0,
                                  0.5, 1.0) + bytes(64),
    }
    for name, data in cases.items():
        path = os.path.join(tmp, name.replace(" ", "_") + ".tef")
        open(path, "wb").write(data)
        out = os.path.join(tmp, "out.raw")
        tool("run", path, src, out)
        y = read_raw(out)
        check(len(y) == len(noise) and all(math.isfinite(v) for v in y), f"{name}: finite")
        if name == "unknown mode":
            check(all(abs(a - b) < 1e-6 for a, b in zip(y, noise)), "another mode runs dry")
        if name == "short":
            ref = os.path.join(tmp, "ref.raw")
            tool("run", 6, src, ref)
            check(read_raw(ref) == y, "a short file leaves the running echo as it was")
    # Files cut short are refused with their reason, by read (status 1) and
    # by a run, which goes on with the echo.
    for length in (0, 4, 8, 71, 135):
        path = os.path.join(tmp, f"cut_{length}.tef")
        open(path, "wb").write(good[:length])
        r = subprocess.run([TOOL, "read", path], capture_output=True, text=True)
        check(r.returncode == 1 and r.stdout == ""
              and f"{path} cannot be read: the file is shorter than 136 bytes" in r.stderr,
              f"cut to {length} bytes: read refused with its reason ({r.returncode}, {r.stderr!r})")
        r = subprocess.run([TOOL, "run", path, src, os.path.join(tmp, "out.raw")],
                           capture_output=True, text=True)
        check(r.returncode == 0 and "shorter than 136 bytes" in r.stderr
              and "the echo goes on" in r.stderr,
              f"cut to {length} bytes: run says why and goes on ({r.returncode}, {r.stderr!r})")


# Hostile values for the seven doubles and the two times.
HOSTILE_DOUBLES = [float("nan"), float("inf"), float("-inf"), 1e300, -1e300, -5.0, 5.0, 1e6,
                   -1e6, 0.999999, -1.0, 1e-300]
HOSTILE_TIMES = [-2**31, 2**31 - 1, 0, -5, 5000, 10**6]


def hostile_files():
    """100 (name, bytes, refused) triples: every mode, each double in turn
    hostile (the others the mode's defaults pushed to extremes)."""
    files = []
    k = 0
    while len(files) < 100:
        mode = 1 + k % 14
        field = (k // 14) % 7
        value = HOSTILE_DOUBLES[k % len(HOSTILE_DOUBLES)]
        doubles = [HOSTILE_DOUBLES[(k + 3 * j + 1) % len(HOSTILE_DOUBLES)] for j in range(7)]
        doubles = [d if math.isfinite(d) else 0.9 for d in doubles]
        doubles[field] = value
        t1 = HOSTILE_TIMES[k % len(HOSTILE_TIMES)]
        t2 = HOSTILE_TIMES[(k + 2) % len(HOSTILE_TIMES)]
        variant = (0, 6, 7, 255)[k % 4]
        data = struct.pack(">iBBhii7d", 5, variant, 1, mode, t1, t2, *doubles) + bytes(64)
        band_fields = {13: (4,), 14: (3, 4)}.get(mode, ())
        refused = not math.isfinite(value) and field not in band_fields
        files.append((f"m{mode}_p{field}_{k}", data, refused))
        k += 1
    return files


def check_hostile(tmp):
    n = 3000
    impulse_and_noise = [0.0] * (2 * n)
    impulse_and_noise[0] = impulse_and_noise[1] = 1.0
    for i in range(2, 2 * n):
        impulse_and_noise[i] = math.sin(i * 0.731) * 0.8
    src = os.path.join(tmp, "hostile_in.raw")
    write_raw(src, impulse_and_noise)
    files = hostile_files()
    paths = []
    for name, data, _ in files:
        paths.append(os.path.join(tmp, name + ".tef"))
        open(paths[-1], "wb").write(data)
    # One process for all of them: the tool's start-up dominates.
    result = subprocess.run([TOOL, "run-each", src, tmp, *paths], capture_output=True, text=True)
    statuses = dict(line.split() for line in result.stdout.splitlines())
    reasons = {line.split(".tef refused: ")[0].rsplit("/", 1)[-1]: line.split("refused: ")[1]
               for line in result.stderr.splitlines() if ".tef refused: " in line}
    for name, _, refused in files:
        status = statuses.get(name + ".tef")
        if refused:
            check(status == "3" and "not a finite number" in reasons.get(name, ""),
                  f"{name}: refused with a reason (status {status}, {reasons.get(name)!r})")
            continue
        if status != "0":
            check(False, f"{name}: status {status}")
            continue
        y = read_raw(os.path.join(tmp, name + ".tef.raw"))
        check(len(y) == 2 * n and all(math.isfinite(v) for v in y),
              f"{name}: finite output ({sum(not math.isfinite(v) for v in y)} not)")


with tempfile.TemporaryDirectory() as tmp:
    check_designs()
    check_echo(tmp)
    check_file(tmp)
    check_damaged(tmp)
    check_hostile(tmp)

if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print("effects checks passed")
