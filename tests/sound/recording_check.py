#!/usr/bin/env python3
"""A recording under a file-size limit reports its failure; the file it leaves
is a valid AIFF file of what was written.

sound_file_tool record OUT 3 records 3 s of a 440 Hz stereo sine (16-bit
AIFF) as the program does and prints `result R written W lost L bytes B`.

1. Without a limit: result 0, nothing lost, 3 x 44,100 frames rounded up to
   whole callbacks of 1024, and soxi reads that many samples.
2. Under `ulimit -f 64` (64 KB): exit status 4, a non-zero result, frames
   lost, W + L the frames recorded, B = 4 W; soxi opens the file and reads
   W samples; python3's aifc reads the same count, and the samples are the
   sine's.

Usage: recording_check.py SOUND_FILE_TOOL
"""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import aifc

RATE = 44100
RECORDED = math.ceil(3 * RATE / 1024) * 1024


def record(tool, path, limit_kb=None):
    command = f'exec "{tool}" record "{path}" 3'
    if limit_kb:
        command = f"ulimit -f {limit_kb}; " + command
    out = subprocess.run(["bash", "-c", command], capture_output=True, text=True)
    match = re.match(r"result (-?\d+) written (\d+) lost (\d+) bytes (\d+)", out.stdout)
    if not match:
        return out.returncode, None
    return out.returncode, tuple(int(v) for v in match.groups())


def soxi_samples(path):
    out = subprocess.run(["soxi", "-s", path], capture_output=True, text=True)
    return int(out.stdout) if out.returncode == 0 else None


def check_aifc(path, written, failures):
    with aifc.open(path, "rb") as f:
        frames = f.getnframes()
        data = f.readframes(frames)
    if frames != written:
        failures.append(f"aifc reads {frames} frames, {written} written")
        return
    samples = struct.unpack(f">{2 * frames}h", data)
    for i in range(0, frames, 997):
        want = 0.5 * math.sin(2 * math.pi * 440 * i / RATE)
        if abs(samples[2 * i] / 32767 - want) > 1e-3:
            failures.append(f"frame {i}: {samples[2 * i] / 32767} not {want}")
            return


def main():
    tool = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        whole = os.path.join(folder, "whole.aif")
        status, report = record(tool, whole)
        if status != 0 or report is None or report[:3] != (0, RECORDED, 0):
            failures.append(f"unlimited: status {status}, report {report}")
        elif soxi_samples(whole) != RECORDED:
            failures.append(f"unlimited: soxi reads {soxi_samples(whole)} samples")

        limited = os.path.join(folder, "limited.aif")
        status, report = record(tool, limited, 64)
        if status != 4 or report is None:
            failures.append(f"limited: status {status}, report {report}")
        else:
            result, written, lost, bytes_ = report
            if result == 0 or lost == 0 or written + lost != RECORDED or bytes_ != 4 * written:
                failures.append(f"limited: report {report}")
            if not 0 < written * 4 < 64 * 1024:
                failures.append(f"limited: {written} frames written under a 64 KB limit")
            samples = soxi_samples(limited)
            if samples != written:
                failures.append(f"limited: soxi reads {samples} samples, {written} written")
            check_aifc(limited, written, failures)
    for failure in failures:
        print(failure)
    print("recording_check:", "FAILED" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
