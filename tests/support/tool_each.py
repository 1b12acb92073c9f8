"""Many runs of one command-line tool in one process (its `--each`, see
mainOrEach in tests/tools/toolargs.h), for checks that run a tool hundreds
of times: under the sanitizers a process start costs more than most runs.

    with ToolEach(tool) as each:
        result = each.run(["params", path, "0.5"])   # as subprocess.run
        result.returncode, result.stdout, result.stderr

A run that ends the process (a crash, a sanitizer report) is reported as
subprocess.run would report it; the next run starts a new process. Leaks
are reported when the process ends: close() raises then.
"""
import atexit
import os
import subprocess
import sys
import tempfile

SEPARATOR = b"\x1e"


class ToolEach:
    def __init__(self, tool, cwd=None, env=None):
        self.tool, self.cwd, self.env = tool, cwd, env
        self.proc = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        """Ends the process. What it finds at its end (a leak the sanitizer
        reports then) fails like a run would: an exception with its errors."""
        if self.proc:
            self.proc.stdin.close()
            status = self.proc.wait()
            errors = self._new_errors()
            self.errors.close()
            self.proc = None
            if status != 0:
                raise RuntimeError(f"{self.tool} --each ended with status {status}\n{errors}")

    def _start(self):
        # Standard error goes to a file, read after each run: a pipe could
        # fill while this side waits on standard output.
        self.errors = tempfile.TemporaryFile()
        self.read_to = 0
        self.proc = subprocess.Popen([self.tool, "--each"], cwd=self.cwd, env=self.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.errors)

    def _new_errors(self):
        end = self.errors.seek(0, 2)
        self.errors.seek(self.read_to)
        text = self.errors.read(end - self.read_to)
        self.read_to = end
        return text.decode(errors="replace")

    def run(self, args):
        """Runs the tool on ARGS (no argument may hold a tab or a newline)
        and returns a subprocess.CompletedProcess."""
        args = [str(a) for a in args]
        assert not any("\t" in a or "\n" in a for a in args), args
        if self.proc is None:
            self._start()
        self.proc.stdin.write(("\t".join(args) + "\n").encode())
        self.proc.stdin.flush()
        out = b""
        status = None
        for line in iter(self.proc.stdout.readline, b""):
            # A run's output need not end its last line.
            end = line.find(SEPARATOR)
            if end >= 0:
                out += line[:end]
                status = int(line[end + 1:])
                break
            out += line
        if status is None:  # the process ended during this run
            status = self.proc.wait()
            err = self._new_errors()
            self.errors.close()
            self.proc = None
        else:
            err = self._new_errors()
        return subprocess.CompletedProcess([self.tool, *args], status,
                                           out.decode(errors="replace"), err)


_kept = {}


def tool_output(tool, args, env=None):
    """What subprocess.run([tool, *args], check=True, capture_output=True,
    text=True, env=env).stdout gives, from one process of the tool kept for
    the whole check (ended, and its end checked, when the check ends)."""
    key = (tool, tuple(sorted(env.items())) if env else None)
    if key not in _kept:
        if not _kept:
            atexit.register(_end_kept)
        _kept[key] = ToolEach(tool, env=env)
    done = _kept[key].run(args)
    if done.returncode != 0:
        raise subprocess.CalledProcessError(done.returncode, done.args, done.stdout, done.stderr)
    return done.stdout


def _end_kept():
    for each in _kept.values():
        try:
            each.close()
        except RuntimeError as e:
            print(e, file=sys.stderr)
            os._exit(1)  # an exception here would not change the exit status
