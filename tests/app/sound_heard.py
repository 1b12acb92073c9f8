#!/usr/bin/env python3
"""What a sound device would have heard, and when: stands in for the file of
SDL's disk audio driver (SDL_DISKAUDIOFILE), which writes 32-bit float
samples at the pace of a device, opening the file at every play.

usage: sound_heard.py listen FIFO LOG
         Makes FIFO, and reads it at every opening until ended (SIGTERM),
         writing one line per block read to LOG: its arrival time (seconds
         since the epoch) and the number of its samples that are sound (of a
         size above 1/1000). LOG is made before FIFO is first opened (the
         listener is ready once it exists); each time the last writer of an
         opening closes the device, its time is written to LOG.ends.
       sound_heard.py seconds LOG FROM TO CHANNELS
         Prints the seconds of sound that arrived between the times FROM and
         TO, for a play of CHANNELS channels at 44,100 Hz."""
import array
import os
import signal
import sys
import time

RATE = 44100
SOUND = 0.001


def listen(fifo, log_path):
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with open(log_path + ".ends", "w", buffering=1) as ends, \
            open(log_path, "w", buffering=1) as log:
        while True:
            # Blocks until a play opens the device; ends with it.
            with open(fifo, "rb") as device:
                rest = b""
                while True:
                    block = device.read(4096)
                    if not block:
                        break
                    block = rest + block
                    whole = len(block) - len(block) % 4
                    rest = block[whole:]
                    samples = array.array("f", block[:whole])
                    loud = sum(1 for v in samples if abs(v) > SOUND)
                    log.write("%.3f %d\n" % (time.time(), loud))
            ends.write("%.3f\n" % time.time())


def seconds(log_path, start, end, channels):
    loud = 0
    with open(log_path) as log:
        for line in log:
            at, count = line.split()
            if start <= float(at) <= end:
                loud += int(count)
    return loud / (RATE * channels)


def main(argv):
    if len(argv) == 4 and argv[1] == "listen":
        listen(argv[2], argv[3])
        return 0
    if len(argv) == 6 and argv[1] == "seconds":
        print("%.3f" % seconds(argv[2], float(argv[3]), float(argv[4]), int(argv[5])))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
