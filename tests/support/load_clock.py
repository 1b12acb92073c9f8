"""The display checks' clock of time lost to other work on the machine.

A check's time limits are about the program: a window shown, a click
answered, a page drawn. On a machine that other work keeps busy (other
checks, other builds), the program, the X server and the check's own tools
wait for a processor, and a fixed limit on the wall clock then fails a
good program. This clock measures that wait while the check runs, so that
the checks' waits count only time in which their processes could run.

Every 0.5 s it reads, for every thread of every process under ROOT (the
check's display wrapper: the X server, the session bus, the check, the
program and what they start), how long the thread waited on a run queue
(/proc/TID/schedstat), and how much of the processors this process may use
went to processes outside ROOT (/proc/stat less ROOT's processes' own
times; niced work, which yields at once, is left out). The time lost in a
span is the longest wait of one thread in it, times the share of the busy
processors that others held: on a machine left to the check nothing is
lost, however busy the program keeps its own threads, so that a program
whose main thread waits behind its own workers still fails a limit.

The seconds lost so far are written to FILE (replaced as a whole), which
the checks subtract from the wall clock. The clock ends when the process
PARENT (the check's shell) has ended, and removes FILE.

usage: python3 load_clock.py ROOT PARENT FILE
"""

import os
import sys
import time

PERIOD = 0.5
RESCAN = 2


def stat_fields(pid):
    """The fields after the command name of /proc/PID/stat, or None."""
    try:
        with open("/proc/%s/stat" % pid) as f:
            text = f.read()
    except OSError:
        return None
    return text[text.rindex(")") + 2:].split()


def family(root):
    """The processes under ROOT, ROOT included, with their processor time
    in clock ticks (their own and their reaped children's)."""
    parent = {}
    ticks = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        fields = stat_fields(name)
        if fields is None:
            continue
        pid = int(name)
        parent[pid] = int(fields[1])
        # utime, stime, cutime, cstime: the 14th to 17th fields.
        ticks[pid] = sum(int(v) for v in fields[11:15])
    members = {}
    for pid in parent:
        p = pid
        seen = 0
        while p != root and p in parent and seen < 64:
            p = parent[p]
            seen += 1
        if p == root:
            members[pid] = ticks[pid]
    return members


def known(members):
    """The processor time of MEMBERS still alive, without looking for new
    ones: a look at every process costs more than the rest of a tick."""
    ticks = {}
    for pid in members:
        fields = stat_fields(pid)
        if fields is not None:
            ticks[pid] = sum(int(v) for v in fields[11:15])
    return ticks


def thread_waits(pids):
    """The nanoseconds each thread of PIDS has waited on a run queue."""
    waits = {}
    for pid in pids:
        try:
            tids = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in tids:
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                    waits[(pid, tid)] = int(f.read().split()[1])
            except (OSError, IndexError, ValueError):
                pass
    return waits


def busy_ticks(cpus):
    """Clock ticks the processors CPUS have spent on work that is not
    niced: user, system, interrupts and time taken by the host."""
    total = 0
    with open("/proc/stat") as f:
        for line in f:
            name = line.split(" ", 1)[0]
            if not name.startswith("cpu") or name == "cpu" or int(name[3:]) not in cpus:
                continue
            v = [int(x) for x in line.split()[1:]]
            # user nice system idle iowait irq softirq steal
            total += v[0] + v[2] + v[5] + v[6] + (v[7] if len(v) > 7 else 0)
    return total


def main():
    root, parent, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    cpus = os.sched_getaffinity(0)
    lost = 0.0
    members = family(root)
    waits = thread_waits(members)
    busy = busy_ticks(cpus)
    tick = 0
    try:
        while os.path.exists("/proc/%d" % parent):
            time.sleep(PERIOD)
            # The processes under ROOT are looked for anew once a second;
            # in between, those known are read. One born meanwhile counts
            # from the next search on, its time until then as the check's
            # own: the strict way.
            tick += 1
            now_members = family(root) if tick % RESCAN == 0 else known(members)
            now_waits = thread_waits(now_members)
            now_busy = busy_ticks(cpus)
            # A process reaped since the last look has moved its time into
            # its parent's, so that the sums before and now compare.
            own = sum(now_members.values()) - sum(members.values())
            all_busy = now_busy - busy
            others = all_busy - max(own, 0)
            share = min(max(others / all_busy, 0.0), 1.0) if all_busy > 0 else 0.0
            # A thread born since the last look waited all its life within it.
            longest = max((w - waits.get(k, 0) for k, w in now_waits.items()), default=0)
            lost += max(longest, 0) / 1e9 * share
            members, waits, busy = now_members, now_waits, now_busy
            with open(path + ".new", "w") as f:
                f.write("%.3f\n" % lost)
            os.replace(path + ".new", path)
    finally:
        for name in (path, path + ".new"):
            try:
                os.remove(name)
            except OSError:
                pass


if __name__ == "__main__":
    main()
