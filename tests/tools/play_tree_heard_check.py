"""Every sound tree of the examples, and the one-member trees of the noises,
played by play_tree as the browser plays them, are heard.

The trees: the examples' "Sound" folder, the Gallery's trees named "Sound
of ...", and the Catalog's trees of the members named Random noise and
Fractal noise. Each plays for 2.5 s on SDL's disk driver (32-bit floats at
44,100 Hz, mono or stereo as play_tree reports); after the first half
second, no half second may be constant: a band-limited noise whose pixel
scale was never set fades to one flat value.

Usage: play_tree_heard_check.py PLAY_TREE EXAMPLES_FOLDER
"""
import glob
import os
import re
import struct
import subprocess
import sys
import tempfile

RATE = 44100
SECONDS = 2.5
HALF = RATE // 2
# The catalog's trees of these members: "<id> Random noise.kovr" ...
NOISE = re.compile(r"\d+ (Random|Fractal) noise\.kovr")
# Below this spread a half second counts as one flat level.
FLAT = 1e-4


def trees(examples):
    found = sorted(glob.glob(os.path.join(examples, "Sound", "*.kovr")))
    found += sorted(glob.glob(os.path.join(examples, "Gallery", "Sound of *.kovr")))
    catalog = glob.glob(os.path.join(examples, "Catalog", "*", "*.kovr"))
    found += sorted(p for p in catalog if NOISE.fullmatch(os.path.basename(p)))
    return found


def play(tool, tree, raw):
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw)
    run = subprocess.run([tool, tree, str(SECONDS)], env=env, capture_output=True, text=True)
    words = run.stdout.split()
    if run.returncode != 0 or len(words) < 2 or words[0] != "channels":
        return None, f"status {run.returncode}, {run.stdout.strip()!r} {run.stderr.strip()!r}"
    data = open(raw, "rb").read()
    return (int(words[1]), struct.unpack(f"<{len(data) // 4}f", data[:len(data) // 4 * 4])), ""


def flat_halves(channels, samples):
    """The half seconds after the first whose samples (all channels) are one
    level, as (start second, level)."""
    flat = []
    frames = len(samples) // channels
    for start in range(HALF, frames - HALF + 1, HALF):
        part = samples[start * channels:(start + HALF) * channels]
        if max(part) - min(part) < FLAT:
            flat.append((start / RATE, part[0]))
    return flat, frames


def main():
    tool, examples = sys.argv[1:3]
    found = trees(examples)
    failures = []
    if len(found) < 5:
        failures.append(f"only {len(found)} trees found in {examples}")
    with tempfile.TemporaryDirectory() as folder:
        for tree in found:
            name = os.path.relpath(tree, examples)
            played, why = play(tool, tree, os.path.join(folder, "play.raw"))
            if played is None:
                failures.append(f"{name}: {why}")
                continue
            flat, frames = flat_halves(*played)
            if frames < 3 * HALF:
                failures.append(f"{name}: only {frames} frames")
            elif flat:
                failures.append(f"{name}: flat from {flat[0][0]:.1f} s at {flat[0][1]:.4f} "
                                f"({len(flat)} half seconds)")
    for failure in failures:
        print("FAIL", failure)
    print(f"play_tree heard: {len(found)} trees,", "ok" if not failures else "FAILED")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
