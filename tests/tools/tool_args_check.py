"""Every command-line tool answers a request for help and refuses an
unknown option the same way:

- `--help` and `-h`, alone or after other arguments: the usage on standard
  output, nothing on standard error, status 0, no file made;
- an option the tool does not know, before or after other arguments (where a
  file name would stand): "TOOL: unknown option OPTION" and the usage on
  standard error, nothing on standard output, status 2, no file made.

Usage: tool_args_check.py TOOL...
"""
import concurrent.futures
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


def run_case(tool, args):
    with tempfile.TemporaryDirectory() as work:
        r = subprocess.run([tool, *args], cwd=work, capture_output=True, text=True,
                           stdin=subprocess.DEVNULL, timeout=60)
        return r, os.listdir(work)


def check_case(tool, case, result):
    args, status, usage_on, message = case
    r, made = result
    name = os.path.basename(tool)
    what = "%s %s" % (name, " ".join(args))
    check(r.returncode == status, "%s: status %d, want %d" % (what, r.returncode, status))
    shown, other = (r.stdout, r.stderr) if usage_on == "stdout" else (r.stderr, r.stdout)
    check(shown.startswith("usage: ") or "\nusage: " in shown,
          "%s: usage on standard %s: %r" % (what, usage_on[3:], shown[:200]))
    check(other == "", "%s: nothing on the other stream: %r" % (what, other[:200]))
    if message:
        # f21_contact_sheet is contact_sheet under another name.
        tool_name = name.replace("f21_", "")
        check(r.stderr.startswith("%s: %s\n" % (tool_name, message)),
              "%s: message %r" % (what, r.stderr[:200]))
    check(made == [], "%s: files made %s" % (what, made))


def main():
    tools = sys.argv[1:]
    runs = [(tool, case) for tool in tools for case in CASES]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = pool.map(lambda run: run_case(run[0], run[1][0]), runs)
        for (tool, case), result in zip(runs, results):
            check_case(tool, case, result)
    print("%d tools checked, %d failures" % (len(tools), len(failures)))
    sys.exit(1 if failures else 0)


main()
