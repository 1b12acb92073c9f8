"""Every command-line tool answers a request for help and refuses an
unknown option the same way:

- `--help` and `-h`, alone or after other arguments: the usage on standard
  output, nothing on standard error, status 0, no file made;
- an option the tool does not know, before or after other arguments (where a
  file name would stand): "TOOL: unknown option OPTION" and the usage on
  standard error, nothing on standard output, status 2, no file made.

Usage: tool_args_check.py TOOL...
"""
import os
import subprocess
import sys
import tempfile

# arguments -> status, where the usage goes, the message on standard error
CASES = [
    (["--help"], 0, "stdout", None),
    (["-h"], 0, "stdout", None),
    (["out.x", "--help"], 0, "stdout", None),
    (["--no-such-option"], 2, "stderr", "unknown option --no-such-option"),
    (["-z"], 2, "stderr", "unknown option -z"),
    (["out.x", "--no-such-option", "1"], 2, "stderr", "unknown option --no-such-option"),
]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def main():
    for tool in sys.argv[1:]:
        name = os.path.basename(tool)
        for args, status, usage_on, message in CASES:
            what = "%s %s" % (name, " ".join(args))
            with tempfile.TemporaryDirectory() as work:
                r = subprocess.run([tool, *args], cwd=work, capture_output=True, text=True,
                                   stdin=subprocess.DEVNULL, timeout=60)
                made = os.listdir(work)
            out, err = (r.stdout, r.stderr)
            check(r.returncode == status, "%s: status %d, want %d" % (what, r.returncode, status))
            shown, other = (out, err) if usage_on == "stdout" else (err, out)
            check(shown.startswith("usage: ") or ("\nusage: " in shown),
                  "%s: usage on standard %s: %r" % (what, usage_on[3:], shown[:200]))
            check(other == "", "%s: nothing on the other stream: %r" % (what, other[:200]))
            if message:
                check(err.startswith("%s: %s\n" % (name, message)) or
                      err.startswith("%s: %s\n" % (name.replace("f21_", ""), message)),
                      "%s: message %r" % (what, err[:200]))
            check(made == [], "%s: files made %s" % (what, made))
    print("%d tools checked, %d failures" % (len(sys.argv) - 1, len(failures)))
    sys.exit(1 if failures else 0)


main()
