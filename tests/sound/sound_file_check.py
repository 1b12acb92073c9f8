#!/usr/bin/env python3
"""Independent check of the audio files sound_file_tool writes.

soxi reads each file's type, rate, bits and channels; python3's wave and
aifc read the samples back and compare them with the sine the tool writes
(440 Hz at 0.5, 44,100 frames); aifc reads an AIFF loop as markers 1 and 2;
a resampled copy has the new rate and length; MPEG-4 audio made by ffmpeg
reads back; damaged files give an error and no sanitizer report; bad
arguments (a missing folder, a type or size the writer cannot give, numbers
out of range) are refused with a reason that names them and leave no file,
and where the writer saves something else than asked (AIFF for NeXT, a
smaller sample size) standard error says what was written; an Sd2f
file and its resource fork beside it read back through sndfile-info, and
its loop resource through a reader of the resource-fork layout.

Usage: sound_file_check.py SOUND_FILE_TOOL
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import warnings
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tool_each import ToolEach  # noqa: E402

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import aifc

TOOL = sys.argv[1]
EACH = ToolEach(TOOL)
FRAMES = 44100
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*args):
    r = EACH.run(args)
    check("Sanitizer" not in r.stderr, "no sanitizer report from %s: %s" % (args, r.stderr))
    return r


def soxi(path, flag):
    return subprocess.run(["soxi", flag, path], capture_output=True, text=True).stdout.strip()


def sine(i):
    return 0.5 * math.sin(2 * math.pi * 440.0 * i / 44100.0)


def decode(raw, width, channels, big):
    """Integer samples of the first channel at every 7th frame, scaled to
    -1..1 (32-bit samples by the writer's 2,147,483,392)."""
    step = width * channels
    full = 2147483392.0 if width == 4 else float(2 ** (8 * width - 1) - 1)
    order = "big" if big else "little"
    return {i: int.from_bytes(raw[i * step:i * step + width], order, signed=True) / full
            for i in range(0, len(raw) // step, 7)}, len(raw) // step


def compare_samples(decoded, width, what):
    samples, frames = decoded
    check(frames == FRAMES, "%s: %d frames" % (what, frames))
    # Truncation toward zero loses at most one step of the sample size; the
    # float samples themselves hold about 24 bits.
    step = max(1.0 / (2 ** (8 * width - 1) - 1) * 1.01, 6e-8)
    worst = max(abs(s - sine(i)) for i, s in samples.items())
    check(worst <= step, "%s: samples within one step of the sine (worst %g)" % (what, worst))


# type, bytes, channels, expected soxi type, bits, extension, and what
# standard error says was written instead of what was asked (None: nothing)
CASES = [
    ("AIFF", "2", "2", "aiff", "16", ".aif", None),
    ("AIFF", "3", "1", "aiff", "24", ".aif", None),
    ("AIFF", "4", "1", "aiff", "32", ".aif", None),
    ("AIFF", "-4", "1", "aiff", "16", ".aif", "AIFF holds no 32-bit float samples: wrote 16-bit samples"),
    ("WAVE", "2", "1", "wav", "16", ".wav", None),
    ("WAVE", "3", "1", "wav", "24", ".wav", None),
    ("WAVE", "4", "2", "wav", "24", ".wav", "WAVE holds no 32-bit samples: wrote 24-bit samples"),
    ("WAVE", "-4", "1", "wav", "16", ".wav", "WAVE holds no 32-bit float samples: wrote 16-bit samples"),
    ("caff", "-4", "2", "caf", "32", ".caf", None),
    ("caff", "3", "1", "caf", "24", ".caf", None),
    ("caff", "4", "1", "caf", "32", ".caf", None),
    ("NeXT", "2", "1", "aiff", "16", ".aif", "NeXT files are not written here: wrote AIFF"),
    ("AIFC", "3", "1", "aiff", "24", ".aif", "AIFC files are not written here: wrote AIFF"),
]

# Arguments the tool refuses or cannot carry out: arguments ("D" stands for
# the work folder) -> status, the start of the message on standard error.
# None of them leaves a file in the work folder.
REFUSED = [
    (["write", "D/nodir/take1", "WAVE", "2", "1"], 1, "cannot create D/nodir/take1: no folder D/nodir"),
    (["write", "D/a/b/take1", "AIFF", "2", "1"], 1, "cannot create D/a/b/take1: no folder D/a/b"),
    (["write", "D/t", "XXXX", "2", "1"], 2, "type XXXX: not an audio file type"),
    (["write", "D/t", "MooV", "2", "1"], 2, "type MooV: not an audio file type"),
    (["write", "D/t", "WAV", "2", "1"], 2, "type WAV: must be four characters"),
    (["write", "D/t", "WAVE", "5", "1"], 2, "bytes per sample 5: must be 2, 3, 4 or -4"),
    (["write", "D/t", "WAVE", "1", "1"], 2, "bytes per sample 1: must be 2, 3, 4 or -4"),
    (["write", "D/t", "WAVE", "-2", "1"], 2, "bytes per sample -2: must be 2, 3, 4 or -4"),
    (["write", "D/t", "WAVE", "two", "1"], 2, "bytes per sample two: not a whole number"),
    (["write", "D/t", "WAVE", "2", "3"], 2, "channels 3: must be 1 to 2"),
    (["write", "D/t", "WAVE", "2", "0"], 2, "channels 0: must be 1 to 2"),
    (["write", "D/t", "AIFF", "2", "1", "20000", "1000"], 2, "loop end 1000: must be 20000 to 44100"),
    (["write", "D/t", "AIFF", "2", "1", "-1", "1000"], 2, "loop start -1: must be 0 to 44100"),
    (["write", "D/t", "AIFF", "2", "1", "0", "50000"], 2, "loop end 50000: must be 0 to 44100"),
    (["write", "D/t", "AIFF", "2"], 2, "write takes OUT TYPE BYTES CHANNELS and an optional loop"),
    (["write", "--out", "AIFF", "2", "1"], 2, "unknown option --out"),
    (["info", "--help-me"], 2, "unknown option --help-me"),
    (["resample", "D/x.aif", "0"], 2, "rate 0: must be 1 to 10000000"),
    (["resample", "D/x.aif", "nan"], 2, "rate nan: not a number"),
    (["record", "D/r.aif", "0"], 2, "seconds 0: must be 1 to 60"),
    (["frobnicate", "D/x"], 2, "usage: "),
]


def check_refused(d):
    top = "/nonexistent-top-%d" % os.getpid()
    cases = REFUSED + [(["write", top + "/y", "AIFF", "2", "1"], 1,
                        "cannot create %s/y: no folder %s" % (top, top))]
    for args, status, message in cases:
        args = [a.replace("D/", d + "/") for a in args]
        message = message.replace("D/", d + "/")
        what = " ".join(args)
        before = sorted(os.listdir(d))
        r = run(*args)
        check(r.returncode == status, "%s: status %d, want %d" % (what, r.returncode, status))
        first = r.stderr if message.startswith("usage: ") else r.stderr.split("\n")[0]
        want = message if message.startswith("usage: ") else "sound_file_tool: " + message
        check(first.startswith(want), "%s: message %r, want %r" % (what, first, want))
        check(r.stdout == "", "%s: nothing on standard output: %r" % (what, r.stdout))
        check(sorted(os.listdir(d)) == before, "%s: files made %s" % (what, sorted(os.listdir(d))))
    check(not os.path.exists("/y.aif") and not os.path.exists("/y"), "nothing written at the top")


def sndfile_info(path):
    """sndfile-info's "Name : value" lines (libsndfile's own reading)."""
    out = subprocess.run(["sndfile-info", path], capture_output=True, text=True)
    fields = {}
    for line in out.stdout.splitlines():
        if " : " in line:
            key, value = line.split(" : ", 1)
            fields.setdefault(key.strip(), value.strip())
    return fields


def resource_fork(blob):
    """The resources of a classic resource fork, {(type, id): (name, data)},
    read from its layout: the header's data and map areas, the map's type
    list (count less one; type, count less one, reference list offset) and
    12-byte references (id, name offset, attributes and 24-bit data offset)."""
    data_at, map_at, data_len, map_len = struct.unpack_from(">4I", blob, 0)
    assert data_at + data_len <= len(blob) and map_at + map_len <= len(blob)
    type_list, name_list = struct.unpack_from(">HH", blob, map_at + 24)
    type_list += map_at
    name_list += map_at
    (types,) = struct.unpack_from(">H", blob, type_list)
    resources = {}
    for t in range((types + 1) & 0xFFFF):
        rtype, count, refs = struct.unpack_from(">4sHH", blob, type_list + 2 + 8 * t)
        for i in range(count + 1):
            rid, name_at, attrs_and_offset = struct.unpack_from(
                ">hHI", blob, type_list + refs + 12 * i)
            at = data_at + (attrs_and_offset & 0xFFFFFF)
            (length,) = struct.unpack_from(">I", blob, at)
            assert at + 4 + length <= data_at + data_len
            name = b""
            if name_at != 0xFFFF:
                n = blob[name_list + name_at]
                name = blob[name_list + name_at + 1:name_list + name_at + 1 + n]
            resources[(rtype.decode("latin-1"), rid)] = (name, blob[at + 4:at + 4 + length])
    return resources


def check_sd2(d):
    """Sd2f through libsndfile: the samples in NAME.LR, the resource fork in
    ._NAME.LR beside it, as sndfile-info reads them. The loop is resource
    'sdLL' 1000 of that fork, 72 bytes: kind, count, start, end and three
    loop fields at 0, 6, 8, 12 and 16, big-endian, the rest zero."""
    r = run("write", os.path.join(d, "take.x"), "Sd2f", "2", "2", "1000", "20000")
    path = r.stdout.strip()
    check(r.returncode == 0 and path.endswith("take.LR"), "Sd2f written as %s" % path)
    fork = os.path.join(d, "._take.LR")
    check(os.path.exists(fork), "Sd2f resource fork beside the file")
    info = sndfile_info(path)
    check(info.get("Resource fork") == fork, "sndfile-info finds the fork: %s" % info)
    check(info.get("Sample Rate") == "44100" and info.get("Frames") == str(FRAMES)
          and info.get("Channels") == "2", "sndfile-info reads the SD2 format: %s" % info)
    check(run("info", path).stdout.split() == ["Sd2f", "44100", "2", "2", str(FRAMES), "loop",
                                               "1000", "20000"],
          "tool reads Sd2f and its loop: %s" % run("info", path).stdout)
    resources = resource_fork(open(fork, "rb").read())
    # libsndfile's format resources, which it finds by id: sample size,
    # rate and channels as Pascal strings.
    formats = [resources.get(("STR ", rid), (b"", b""))[1] for rid in (1000, 1001, 1002)]
    check(formats == [b"\x012", b"\x0c44100.000000", b"\x012"],
          "libsndfile's format resources kept: %s" % formats)
    _, loop = resources.get(("sdLL", 1000), (b"", b""))
    check(len(loop) == 72, "'sdLL' 1000 of 72 bytes: %d" % len(loop))
    if len(loop) == 72:
        kind, count, start, end = struct.unpack_from(">h4xhii", loop, 0)
        check((kind, count, start, end) == (1, 1, 1000, 20000),
              "loop block fields %s" % ((kind, count, start, end),))
        check(loop[16:] == bytes(56), "loop fields and reserved bytes zero")
    raw = open(path, "rb").read()
    samples = struct.unpack(">%dh" % (len(raw) // 2), raw)
    worst = max(abs(samples[2 * i] / 32767 - sine(i)) for i in range(0, FRAMES, 101))
    check(worst <= 1.01 / 32767, "Sd2f samples big-endian 16-bit (worst %g)" % worst)

with tempfile.TemporaryDirectory() as d:
    check_refused(d)
    for kind, size, channels, soxtype, bits, ext, instead in CASES:
        what = "%s %s bytes %s channels" % (kind, size, channels)
        r = run("write", os.path.join(d, "t_%s_%s_%s.x" % (kind, size, channels)), kind, size,
                channels)
        check(r.returncode == 0, what + ": written")
        said = "sound_file_tool: %s\n" % instead if instead else ""
        check(r.stderr == said, "%s: standard error %r, want %r" % (what, r.stderr, said))
        path = r.stdout.strip()
        check(path.endswith(ext), "%s: name %s" % (what, path))
        if r.returncode != 0:
            continue
        check(soxi(path, "-t") == soxtype, "%s: soxi type %s" % (what, soxi(path, "-t")))
        check(soxi(path, "-r") == "44100", what + ": soxi rate")
        check(soxi(path, "-b") == bits, "%s: soxi bits %s" % (what, soxi(path, "-b")))
        check(soxi(path, "-c") == channels, what + ": soxi channels")
        check(soxi(path, "-s") == str(FRAMES), what + ": soxi frames")
        if soxtype == "wav":
            with wave.open(path) as w:
                width = w.getsampwidth()
                compare_samples(decode(w.readframes(FRAMES), width, w.getnchannels(), False),
                                width, what)
        elif soxtype == "aiff":
            with aifc.open(path) as a:
                width = a.getsampwidth()
                compare_samples(decode(a.readframes(FRAMES), width, a.getnchannels(), True),
                                width, what)

    check_sd2(d)

    # Loops: AIFF markers 1 and 2 at the start and end, read back by aifc
    # and by the tool; WAVE keeps its loop in smpl data.
    r = run("write", os.path.join(d, "loop.aif"), "AIFF", "2", "2", "1000", "20000")
    with aifc.open(r.stdout.strip()) as a:
        markers = [(m[0], m[1]) for m in a.getmarkers() or []]
    check(markers == [(1, 1000), (2, 20000)], "AIFF loop markers %s" % markers)
    check(run("info", r.stdout.strip()).stdout.split()[-3:] == ["loop", "1000", "20000"],
          "AIFF loop read back")
    r = run("write", os.path.join(d, "loop.wav"), "WAVE", "2", "1", "10", "300")
    check(run("info", r.stdout.strip()).stdout.split()[-3:] == ["loop", "10", "300"],
          "WAVE loop read back")

    # Resampling to 22,050 Hz: half the frames, the new rate.
    r = run("resample", os.path.join(d, "loop.aif"), "22050")
    check(r.returncode == 0, "resampled")
    copy = r.stdout.split()[0] if r.stdout else ""
    check(copy.endswith("loop_RS.aif"), "resampled name %s" % copy)
    check(soxi(copy, "-r") == "22050", "resampled rate")
    check(abs(int(soxi(copy, "-s") or 0) - FRAMES // 2) <= 1, "resampled frames")
    check(run("resample", os.path.join(d, "loop.aif"), "nan").returncode != 0, "NaN rate refused")
    check(run("resample", os.path.join(d, "loop.aif"), "-5").returncode != 0,
          "negative rate refused")

    # MPEG-4 audio (AAC, made by the ffmpeg tool) is read through the movie
    # layer: its type, rate and channels, and a resampled copy that still
    # holds the 440 Hz sine at ffmpeg's amplitude of 1/8, spread onto two
    # channels at -3 dB each.
    m4a = os.path.join(d, "tone.m4a")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2", "-c:a", "aac",
                    m4a], check=True)
    fields = run("info", m4a).stdout.split()
    check(fields[:2] == ["m4af", "44100"] and fields[3] == "2", "m4a info %s" % fields)
    check(abs(int(fields[4]) - FRAMES) <= 2048, "m4a frames %s" % fields[4])
    r = run("resample", m4a, "22050")
    copy = r.stdout.split()[0] if r.stdout else ""
    check(copy.endswith("tone_RS.aif") and soxi(copy, "-r") == "22050", "m4a resampled %s" % copy)
    if copy:
        with aifc.open(copy) as a:
            raw, n = a.readframes(a.getnframes()), a.getnframes()
        left = [int.from_bytes(raw[4 * i:4 * i + 2], "big", signed=True) / 32767.0
                for i in range(n)]
        rms = math.sqrt(sum(v * v for v in left) / n)
        crossings = sum(1 for i in range(1, n) if (left[i - 1] < 0) != (left[i] < 0))
        check(abs(rms - 0.125 / 2) < 0.006, "m4a copy rms %g" % rms)
        check(abs(crossings - 880) < 30, "m4a copy zero crossings %d" % crossings)
    open(os.path.join(d, "cut.m4a"), "wb").write(open(m4a, "rb").read()[:3000])
    check(run("info", os.path.join(d, "cut.m4a")).returncode == 1, "cut m4a refused")

    # Damaged files: truncated, huge channel and frame counts, a marker past
    # the end: an error or a bounded answer, never a sanitizer report.
    good = open(os.path.join(d, "loop.aif"), "rb").read()
    comm = good.find(b"COMM")
    mark = good.find(b"MARK")
    damaged = {
        "truncated": good[:60],
        "channels": good[:comm + 8] + struct.pack(">H", 60000) + good[comm + 10:],
        "frames": good[:comm + 10] + struct.pack(">I", 0xFFFFFFF0) + good[comm + 14:],
        "marker": good[:mark + 12] + struct.pack(">I", 0x7FFFFFF0) + good[mark + 16:],
        "empty": b"",
    }
    for name, data in damaged.items():
        path = os.path.join(d, "bad_%s.aif" % name)
        open(path, "wb").write(data)
        r = run("info", path)
        check(r.returncode in (0, 1), "damaged %s: rc %d" % (name, r.returncode))
        if name == "marker":
            check(r.stdout.split()[-2:] == ["loop", "none"], "marker past the end refused")
        if name == "channels":
            check(r.returncode == 1, "too many channels refused")
        run("resample", path, "48000")

EACH.close()
sys.exit(1 if failures else 0)
