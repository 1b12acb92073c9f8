"""Checks the slow disk that libkv_slowfs.so makes: each call it slows waits
on the slow folder and through descriptors of it, and only there.

usage: python3 slowfs_check.py LIBRARY WORK_FOLDER

Makes WORK_FOLDER/slow and WORK_FOLDER/slower (beside it, a name that only
starts like it), each holding a file "f", a link "link" to it and a
folder "sub", then runs every call of the table below in a python
preloaded with the library (through ctypes, so that each C function is
called by its own name), with the prefix WORK_FOLDER/slow:
  1. on "slow", with 0.1 s a call: each call takes at least that long, a
     descriptor the process inherited from there included;
  2. on "slower", with 2 s a call: each call takes less, and so does a
     read through a descriptor whose number was a slow file's before it
     was closed;
  3. on "slow" with the hang file there: a status call waits, says so
     with the ".held" file, and returns once the hang file is removed.
"""
import ctypes
import json
import os
import subprocess
import sys
import time

SLOW_MS = 100
FAST_CEILING_MS = 2000
AT_FDCWD = -100
AT_EMPTY_PATH = 0x1000
O_DIRECTORY = 0o200000
IN_MODIFY = 0x2


def call_table(libc, folder):
    """(name, call) for every call the library slows, on FOLDER's items."""
    path = (folder + "/f").encode()
    link = (folder + "/link").encode()
    here = folder.encode()
    buffer = ctypes.create_string_buffer(4096)
    libc.fopen.restype = libc.fopen64.restype = ctypes.c_void_p
    libc.opendir.restype = libc.readdir.restype = libc.readdir64.restype = ctypes.c_void_p
    libc.realpath.restype = ctypes.c_void_p
    for name in ("fclose", "closedir", "readdir", "readdir64"):
        getattr(libc, name).argtypes = [ctypes.c_void_p]
    # Opened before the table: what the calls on descriptors use.
    fd = libc.open(path, os.O_RDONLY)
    folder_fd = libc.open(here, os.O_RDONLY | O_DIRECTORY)
    listing = libc.opendir(here)
    watcher = libc.inotify_init()
    assert fd >= 0 and folder_fd >= 0 and listing and watcher >= 0, "the fixture did not open"

    def opened(fd):
        assert fd >= 0, "an open failed"
        os.close(fd)

    def file_opened(f):
        assert f, "an fopen failed"
        libc.fclose(f)

    def folder_opened(d):
        assert d, "an opendir failed"
        libc.closedir(d)

    return [
        ("open", lambda: opened(libc.open(path, os.O_RDONLY))),
        ("open64", lambda: opened(libc.open64(path, os.O_RDONLY))),
        ("openat", lambda: opened(libc.openat(AT_FDCWD, path, os.O_RDONLY))),
        ("openat64", lambda: opened(libc.openat64(AT_FDCWD, path, os.O_RDONLY))),
        ("openat in the folder", lambda: opened(libc.openat(folder_fd, b"f", os.O_RDONLY))),
        ("fopen", lambda: file_opened(libc.fopen(path, b"r"))),
        ("fopen64", lambda: file_opened(libc.fopen64(path, b"r"))),
        ("opendir", lambda: folder_opened(libc.opendir(here))),
        ("readdir", lambda: libc.readdir(listing)),
        ("readdir64", lambda: libc.readdir64(listing)),
        ("read", lambda: libc.read(fd, buffer, 16)),
        ("pread", lambda: libc.pread(fd, buffer, 16, ctypes.c_long(0))),
        ("pread64", lambda: libc.pread64(fd, buffer, 16, ctypes.c_long(0))),
        ("fstat", lambda: libc.fstat(fd, buffer)),
        ("fstat64", lambda: libc.fstat64(fd, buffer)),
        ("fgetxattr", lambda: libc.fgetxattr(fd, b"user.none", buffer, 64)),
        ("flistxattr", lambda: libc.flistxattr(fd, buffer, 64)),
        ("stat", lambda: libc.stat(path, buffer)),
        ("stat64", lambda: libc.stat64(path, buffer)),
        ("lstat", lambda: libc.lstat(link, buffer)),
        ("lstat64", lambda: libc.lstat64(link, buffer)),
        ("fstatat", lambda: libc.fstatat(AT_FDCWD, path, buffer, 0)),
        ("fstatat64", lambda: libc.fstatat64(AT_FDCWD, path, buffer, 0)),
        ("fstatat in the folder", lambda: libc.fstatat(folder_fd, b"f", buffer, 0)),
        ("statx", lambda: libc.statx(AT_FDCWD, path, 0, 0xFFF, buffer)),
        ("statx of a descriptor", lambda: libc.statx(fd, b"", AT_EMPTY_PATH, 0xFFF, buffer)),
        ("statfs", lambda: libc.statfs(here, buffer)),
        ("statfs64", lambda: libc.statfs64(here, buffer)),
        ("statvfs", lambda: libc.statvfs(here, buffer)),
        ("statvfs64", lambda: libc.statvfs64(here, buffer)),
        ("access", lambda: libc.access(path, os.R_OK)),
        ("faccessat", lambda: libc.faccessat(AT_FDCWD, path, os.R_OK, 0)),
        ("faccessat in the folder", lambda: libc.faccessat(folder_fd, b"f", os.R_OK, 0)),
        ("readlink", lambda: libc.readlink(link, buffer, 4096)),
        ("readlinkat in the folder", lambda: libc.readlinkat(folder_fd, b"link", buffer, 4096)),
        ("realpath", lambda: libc.realpath(link, buffer)),
        ("getxattr", lambda: libc.getxattr(path, b"user.none", buffer, 64)),
        ("lgetxattr", lambda: libc.lgetxattr(link, b"user.none", buffer, 64)),
        ("listxattr", lambda: libc.listxattr(path, buffer, 64)),
        ("llistxattr", lambda: libc.llistxattr(link, buffer, 64)),
        ("inotify_add_watch", lambda: libc.inotify_add_watch(watcher, here, IN_MODIFY)),
    ]


def timed(call):
    started = time.monotonic()
    call()
    return time.monotonic() - started


def child(folder, inherited, reused_from):
    """Runs in the preloaded python: prints each call's time as JSON."""
    libc = ctypes.CDLL(None, use_errno=True)
    times = {name: timed(call) for name, call in call_table(libc, folder)}
    buffer = ctypes.create_string_buffer(16)
    if inherited >= 0:
        times["read of an inherited descriptor"] = timed(lambda: libc.read(inherited, buffer, 16))
    if reused_from:
        # A slow file's descriptor closed, its number given to a file elsewhere.
        old = libc.open(reused_from.encode(), os.O_RDONLY)
        libc.close(old)
        new = libc.open((folder + "/f").encode(), os.O_RDONLY)
        assert new == old, "the number was not given again"
        times["read of a reused number"] = timed(lambda: libc.read(new, buffer, 16))
    print(json.dumps(times))


def run(library, prefix, delay_ms, folder, inherited=-1, reused_from=""):
    environment = dict(os.environ, LD_PRELOAD=library, KV_SLOWFS_PREFIX=prefix,
                       KV_SLOWFS_DELAY_MS=str(delay_ms))
    out = subprocess.run([sys.executable, __file__, "--child", folder, str(inherited), reused_from],
                         env=environment, stdout=subprocess.PIPE, check=True,
                         pass_fds=[inherited] if inherited >= 0 else [])
    return json.loads(out.stdout)


def hang_fails(library, slow, hang):
    """Why a call on the hung disk did not wait for its hang file; None when it did."""
    open(hang, "wb").close()
    environment = dict(os.environ, LD_PRELOAD=library, KV_SLOWFS_PREFIX=slow,
                       KV_SLOWFS_DELAY_MS="1", KV_SLOWFS_HANG_WHILE=hang)
    held = subprocess.Popen([sys.executable, "-c", "import os, sys; os.stat(sys.argv[1])",
                             slow + "/f"], env=environment)
    try:
        deadline = time.monotonic() + 30
        while not os.path.exists(hang + ".held") and time.monotonic() < deadline:
            time.sleep(0.02)
        if not os.path.exists(hang + ".held"):
            return "no call said it was held"
        if held.poll() is not None:
            return "the held call returned with the hang file there"
        os.remove(hang)
        held.wait(timeout=30)
        return None if held.returncode == 0 else "the held call's process ended with %d" % held.returncode
    finally:
        if held.poll() is None:
            held.kill()
            held.wait()


def make_folder(path):
    os.makedirs(path + "/sub")
    with open(path + "/f", "wb") as f:
        f.write(b"0123456789abcdef" * 4)
    os.symlink("f", path + "/link")


def main():
    if sys.argv[1] == "--child":
        child(sys.argv[2], int(sys.argv[3]), sys.argv[4] if len(sys.argv) > 4 else "")
        return
    library, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    subprocess.run(["rm", "-rf", work], check=True)
    slow, slower = work + "/slow", work + "/slower"
    make_folder(slow)
    make_folder(slower)
    failures = []

    inherited = os.open(slow + "/f", os.O_RDONLY)
    for name, seconds in run(library, slow, SLOW_MS, slow, inherited=inherited).items():
        print("slow   %-32s %.3f s" % (name, seconds))
        if seconds < SLOW_MS / 1000:
            failures.append("%s on the slow folder took %.3f s" % (name, seconds))
    os.close(inherited)

    for name, seconds in run(library, slow, FAST_CEILING_MS, slower, reused_from=slow + "/f").items():
        print("other  %-32s %.3f s" % (name, seconds))
        if seconds >= FAST_CEILING_MS / 1000:
            failures.append("%s beside the slow folder took %.3f s" % (name, seconds))

    hung = hang_fails(library, slow, work + "/hang")
    print("hang   %s" % (hung or "held until let go"))
    if hung:
        failures.append(hung)

    for failure in failures:
        print("FAIL: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
