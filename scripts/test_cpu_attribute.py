"""Each test's processor seconds, from `perf script --show-task-events -F
comm,pid,tid,event` of a ctest run (standard input) and ctest's output.

A process belongs to the test whose process it descends from: ctest
starts each test as a child of its own, in the order of its "Start N:
NAME" lines. The events come in time order, so that a process number used
again later belongs to the test of its new parent from its fork on.
usage: python3 test_cpu_attribute.py CTEST_LOG SAMPLES_PER_SECOND < SCRIPT
"""
import collections
import re
import sys

FORK = re.compile(r"PERF_RECORD_FORK\((\d+):(\d+)\):\((\d+):(\d+)\)")
EXEC = re.compile(r"PERF_RECORD_COMM exec: (.+):(\d+)/(\d+)")
SAMPLE = re.compile(r"(\d+)/\d+\s+\S+:\S*:?\s*$")
START = re.compile(r"^\s+Start\s+\d+: (\S+)")


def main():
    log, rate = sys.argv[1], float(sys.argv[2])
    with open(log, errors="replace") as f:
        names = [m.group(1) for m in map(START.match, f) if m]
    ctest = None
    test_of = {}  # process -> the number of the test it belongs to
    command_of = {}
    started = 0
    samples = collections.Counter()
    by_command = collections.defaultdict(collections.Counter)
    for line in sys.stdin:
        m = FORK.search(line)
        if m:
            child, child_thread, parent = int(m.group(1)), int(m.group(2)), int(m.group(3))
            if child != child_thread:
                continue  # a thread of a process already known
            if ctest is not None and parent == ctest:
                test_of[child] = started
                started += 1
            else:
                test_of[child] = test_of.get(parent)
            command_of[child] = command_of.get(parent)
            continue
        m = EXEC.search(line)
        if m:
            pid = int(m.group(2))
            command_of[pid] = m.group(1)
            if m.group(1) == "ctest" and ctest is None:
                ctest = pid
            continue
        m = None if "PERF_RECORD_" in line else SAMPLE.search(line)
        if m:
            pid = int(m.group(1))
            test = test_of.get(pid)
            samples[test] += 1
            by_command[test][command_of.get(pid)] += 1
    rows = []
    for test, count in samples.items():
        name = names[test] if test is not None and test < len(names) else "(ctest and the display)"
        rows.append((count / rate, name, test))
    rows.sort(reverse=True)
    print("%.0f processor seconds in all, %d tests" % (sum(r[0] for r in rows), len(names)))
    for seconds, name, test in rows:
        commands = ", ".join("%s %.0f" % (c, n / rate) for c, n in by_command[test].most_common(6))
        print("%7.1f  %-44s %s" % (seconds, name, commands))


main()
