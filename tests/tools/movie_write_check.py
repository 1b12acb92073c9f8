"""movie_tool write and sound against tools nobody here wrote.

- `write x.mov 10 20 25 sound`: ffprobe finds qtrle with 10 frames, time
  base 1/2500, 0.4 s, and pcm_s16be ('twos') stereo at 44,100 Hz; ffmpeg
  decodes each frame to the colour written for it; the sound's samples are
  the 440 Hz sine at half scale.
- `--compress jpeg` makes the same movie mjpeg; `--compress png ` png.
- `sound MOVIE 22050` converts the sound to an AIFF that python3's aifc reads
  as 2 channels of 16 bits at 22,050 Hz holding the sine; at 44,100 nothing
  is converted.
- A file that is no movie: exit status 1.
- Arguments it cannot carry out (an empty frame range, a quality, rate or
  size out of range, an unknown option): status 2, a message naming the
  value, and no file (nor a part file) left; a quality in range gives a
  movie that ffprobe reads with the frames asked.

Usage: movie_write_check.py MOVIE_TOOL WORKDIR
"""

import aifc
import json
import math
import os
import struct
import subprocess
import sys

failures = []


def run(args):
    return subprocess.run(args, capture_output=True)


def check(cond, text):
    if not cond:
        failures.append(text)


def streams(path):
    out = run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", path]).stdout
    return json.loads(out or b"{}").get("streams", [])


def colour(frame):
    return ((20 * frame) % 256, (255 - 20 * frame) % 256, 128)


def sine_error(samples, rate, first):
    """Largest difference from 0.5 x sin(2 pi 440 t) in 16-bit units."""
    worst = 0
    for i, v in enumerate(samples):
        want = 0.5 * math.sin(2 * math.pi * 440.0 * (first + i) / rate) * 32767
        worst = max(worst, abs(v - want))
    return worst


def check_movie(tool, work):
    movie = os.path.join(work, "x.mov")
    r = run([tool, "write", movie, "10", "20", "25", "sound"])
    check(r.returncode == 0, "write failed: %s" % r.stderr)
    s = streams(movie)
    check(len(s) == 2, "two streams expected, got %d" % len(s))
    if len(s) != 2:
        return
    v, a = s
    check(v["codec_name"] == "qtrle", "video codec %s" % v["codec_name"])
    check(v["nb_frames"] == "10", "frames %s" % v["nb_frames"])
    check(v["time_base"] == "1/2500", "time base %s" % v["time_base"])
    check(abs(float(v["duration"]) - 0.4) < 1e-6, "duration %s" % v["duration"])
    check(a["codec_name"] == "pcm_s16be" and a["codec_tag_string"] == "twos",
          "sound codec %s %s" % (a["codec_name"], a["codec_tag_string"]))
    check(a["sample_rate"] == "44100" and a["channels"] == 2,
          "sound %s Hz %s channels" % (a["sample_rate"], a["channels"]))
    # The sound is limited by the last frame: 20 x 100 / 2500 s.
    check(a["duration_ts"] == 35280, "sound frames %s" % a["duration_ts"])

    # Each frame's colour, decoded by ffmpeg.
    raw = run(["ffmpeg", "-v", "error", "-i", movie, "-map", "0:v", "-f", "rawvideo",
               "-pix_fmt", "rgb24", "-"]).stdout
    size = 64 * 48 * 3
    check(len(raw) == 10 * size, "decoded %d bytes" % len(raw))
    for f in range(len(raw) // size):
        px = tuple(raw[f * size + (24 * 64 + 32) * 3:][:3])
        check(px == colour(10 + f), "frame %d colour %s, want %s" % (f, px, colour(10 + f)))

    # The samples, big-endian, against the sine.
    pcm = run(["ffmpeg", "-v", "error", "-i", movie, "-map", "0:a", "-f", "s16be",
               "-c:a", "pcm_s16be", "-"]).stdout
    left = struct.unpack(">%dh" % (len(pcm) // 2), pcm)[0::2][:4000]
    check(len(left) == 4000 and sine_error(left, 44100.0, 0) <= 1.0,
          "sound differs from the sine by %.1f" % sine_error(left, 44100.0, 0))

    for kind, codec in (("jpeg", "mjpeg"), ("png ", "png"), ("mp4v", "mpeg4")):
        path = os.path.join(work, "c%s.mov" % kind.strip())
        r = run([tool, "write", path, "10", "20", "25", "sound", "--compress", kind])
        check(r.returncode == 0, "write --compress %s failed" % kind)
        s = streams(path)
        check(bool(s) and s[0]["codec_name"] == codec and s[0]["nb_frames"] == "10",
              "--compress %s gives %s" % (kind, s[0]["codec_name"] if s else "nothing"))


def check_sound(tool, work):
    movie = os.path.join(work, "x.mov")
    r = run([tool, "sound", movie, "44100"])
    check(r.stdout.decode() == "channels 2\n", "at 44100: %r" % r.stdout)
    r = run([tool, "sound", movie, "22050"])
    aiff = os.path.join(work, "x.aif")
    check(r.stdout.decode() == "channels 2\naiff %s\n" % aiff, "at 22050: %r" % r.stdout)
    if not os.path.exists(aiff):
        failures.append("no AIFF made")
        return
    with aifc.open(aiff, "rb") as f:
        check(f.getnchannels() == 2 and f.getsampwidth() == 2 and f.getframerate() == 22050,
              "AIFF %d ch %d bytes %d Hz" % (f.getnchannels(), f.getsampwidth(),
                                              f.getframerate()))
        n = f.getnframes()
        check(abs(n - 17640) <= 64, "AIFF frames %d" % n)
        data = f.readframes(n)
    left = struct.unpack(">%dh" % (len(data) // 2), data)[0::2]
    # Resampled: the sine in the middle, within a little filtering error.
    err = sine_error(left[2000:6000], 22050.0, 2000)
    check(err < 200, "AIFF sound differs from the sine by %.1f" % err)
    # Asked again, the AIFF stands in.
    r = run([tool, "sound", movie, "22050"])
    check(r.stdout.decode() == "channels 0\naiff %s\n" % aiff, "again: %r" % r.stdout)

    junk = os.path.join(work, "junk.mov")
    with open(junk, "wb") as f:
        f.write(b"\0\0\0\x08junk" * 10)
    check(run([tool, "sound", junk]).returncode == 1, "junk movie accepted")


# Arguments ("D" stands for the work folder) -> the start of the message
# after "movie_tool: ". Each exits with status 2 and leaves no file.
REFUSED = [
    (["write", "D/e.mov", "10", "0", "24"], "frames 10 to 0: no frame to write (LAST must be above FIRST)"),
    (["write", "D/e.mov", "0", "0", "24"], "frames 0 to 0: no frame to write (LAST must be above FIRST)"),
    (["write", "D/e.mov", "5", "5", "24", "sound"], "frames 5 to 5: no frame to write (LAST must be above FIRST)"),
    (["write", "D/e.mov", "-1", "5", "24"], "first frame -1: must be 0 to 2147483646"),
    (["write", "D/e.mov", "0", "5", "0"], "frame rate 0: must be 0.01 to 999999"),
    (["write", "D/e.mov", "0", "5", "24", "--compress", "jpeg", "5000"],
     "quality 5000: must be 0 to 1023"),
    (["write", "D/e.mov", "0", "5", "24", "--compress", "jpeg", "-1"],
     "quality -1: must be 0 to 1023"),
    (["write", "D/e.mov", "0", "5", "24", "--compress", "jpeg", "best"], "quality best: not a whole number"),
    (["write", "D/e.mov", "0", "5", "24", "--fast"], "unknown option --fast"),
    (["write", "--out", "0", "5", "24"], "unknown option --out"),
    (["frame", "D/x.mov", "0", "0", "48", "D/f.png"], "width 0: must be 1 to 32767"),
    (["frame", "D/x.mov", "0", "64", "100000", "D/f.png"], "height 100000: must be 1 to 32767"),
    (["sound", "D/x.mov", "-5"], "rate -5: must be 1 to 1000000"),
    (["cut", "D/x.mov", "D/c.mov", "0", "0"], "duration 0: must be 1 to 2147483647"),
    (["fps", "D/x.mov", "D/f.mov", "0"], "time scale 0: must be 1 to 2147483647"),
]


def check_arguments(tool, work):
    for args, message in REFUSED:
        args = [a.replace("D/", work + "/") for a in args]
        before = sorted(os.listdir(work))
        r = run([tool, *args])
        what = " ".join(args[:1] + args[2:])
        err = r.stderr.decode()
        check(r.returncode == 2, "%s: status %d" % (what, r.returncode))
        check(err.startswith("movie_tool: " + message + "\n") and "usage: " in err,
              "%s: message %r" % (what, err[:200]))
        check(sorted(os.listdir(work)) == before,
              "%s: files %s" % (what, sorted(set(os.listdir(work)) - set(before))))
    # A folder that does not exist: status 1, the folder named, nothing
    # written one folder up.
    r = run([tool, "write", os.path.join(work, "nodir", "m.mov"), "0", "3", "24"])
    check(r.returncode == 1 and r.stderr.decode() ==
          "movie_tool: cannot create %s/nodir/m.mov: no folder %s/nodir\n" % (work, work),
          "missing folder: %d %r" % (r.returncode, r.stderr))
    check(not os.path.exists(os.path.join(work, "m.mov")), "missing folder: written one up")
    # A quality in range: 3 frames of mjpeg.
    path = os.path.join(work, "q.mov")
    r = run([tool, "write", path, "0", "3", "24", "--compress", "jpeg", "1023"])
    s = streams(path)
    check(r.returncode == 0 and len(s) == 1 and s[0]["codec_name"] == "mjpeg" and
          s[0]["nb_frames"] == "3", "quality 1023: %s %s" % (r.returncode, s))


def main():
    tool, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    check_movie(tool, work)
    check_sound(tool, work)
    check_arguments(tool, work)
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


main()
