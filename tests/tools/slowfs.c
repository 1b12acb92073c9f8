// slowfs: a slow disk for the checks of a program that must never wait on
// its file system. Preloaded into a program (LD_PRELOAD=.../libkv_slowfs.so),
// it makes every file system call on a path under a prefix wait a fixed
// time before it runs, in the calling thread, as a network share far away
// blocks whoever asks it:
//
//   KV_SLOWFS_PREFIX    the slow folder, an absolute path (unset or empty:
//                       nothing is slowed); it and everything below it are
//                       slow ("/a/slow" takes "/a/slow/x", not "/a/slower")
//   KV_SLOWFS_DELAY_MS  the wait of each call, in milliseconds (50 unset)
//   KV_SLOWFS_HANG_WHILE  a file (best outside the slow folder): while it
//                       exists, each slow call waits on after its delay,
//                       as a share whose server has gone, until the file
//                       is removed; the first call held so makes the file
//                       of the same name with ".held" added, for a check
//                       to know that the program waits
//
// What waits:
//  - a call naming a slow path: open, openat, fopen, stat, lstat, fstatat,
//    statx, statfs, statvfs, access, faccessat, readlink, readlinkat,
//    realpath, opendir, getxattr, lgetxattr, listxattr, llistxattr,
//    inotify_add_watch, and their 64 forms;
//  - a call on a slow descriptor (one that open, openat or opendir gave for
//    a slow path, or that the process inherited pointing there): read,
//    pread, fstat, fgetxattr, flistxattr, readdir of such a folder (every
//    call), and the calls above given such a folder with a relative path.
//
// Paths are taken as given: a relative path is slow only relative to a
// slow folder's descriptor, never through the current folder, and a path
// that reaches the folder through a symbolic link is not slow. Each public
// call waits once: what the C library does inside it (realpath's own
// lstat calls, the reads of a FILE) is not seen. The C library of this
// toolchain (2.33 and later) has stat and its kin as functions of their
// own, which every library calls; the old __xstat entries are not
// interposed.
//
// Safe in any thread, and in a signal handler: nothing is allocated and no
// lock is taken, once each function of the C library has been looked up
// (dlsym with RTLD_NEXT, on its first use). Slow descriptors are marked in
// a fixed table (numbers past its end are never slow); close and closedir
// clear a mark, a descriptor given up otherwise (dup2 over it,
// close_range) keeps it until its number is opened again.
//
// In a program built with a sanitizer's shared runtime, that runtime comes
// first in LD_PRELOAD (it insists on it), this library after it.
#define _GNU_SOURCE
#undef _FILE_OFFSET_BITS
#undef _FORTIFY_SOURCE

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

// ---- Settings, read once as the library is loaded ------------------------

static char slow_prefix[PATH_MAX];
static size_t slow_prefix_length;  // 0: nothing is slow
static struct timespec slow_delay;
static char hang_file[PATH_MAX];  // empty: no call hangs
static char held_file[PATH_MAX];

enum
{
  kMaxTrackedDescriptors = 1 << 16
};
static atomic_uchar slow_descriptors[kMaxTrackedDescriptors];

// The C library's own function NAME, looked up on its first use. Each use
// keeps what it found in a slot of its own; two threads that look it up at
// once find the same answer.
#define NEXT(name) ((__typeof__(&name))next_function(LOOKUP_SLOT(), #name))
#define LOOKUP_SLOT()            \
  ({                             \
    static void* _Atomic found_; \
    &found_;                     \
  })

static void* next_function(void* _Atomic* found, const char* name)
{
  void* f = atomic_load_explicit(found, memory_order_acquire);
  if (!f) {
    f = dlsym(RTLD_NEXT, name);
    atomic_store_explicit(found, f, memory_order_release);
  }
  return f;
}

// ---- What is slow ----------------------------------------------------------

static int under_prefix(const char* path)
{
  return slow_prefix_length > 0 && strncmp(path, slow_prefix, slow_prefix_length) == 0 &&
         (path[slow_prefix_length] == '/' || path[slow_prefix_length] == '\0');
}

static int is_slow_descriptor(int fd)
{
  return fd >= 0 && fd < kMaxTrackedDescriptors &&
         atomic_load_explicit(&slow_descriptors[fd], memory_order_relaxed);
}

static void mark_descriptor(int fd, int slow)
{
  if (fd >= 0 && fd < kMaxTrackedDescriptors)
    atomic_store_explicit(&slow_descriptors[fd], (unsigned char)slow, memory_order_relaxed);
}

// A path as the *at calls take it: absolute, or relative to the folder
// `dirfd` (AT_FDCWD: the current folder, never slow).
static int is_slow_path_at(int dirfd, const char* path)
{
  if (!path)
    return 0;
  if (path[0] == '/')
    return under_prefix(path);
  if (dirfd == AT_FDCWD)
    return 0;
  if (is_slow_descriptor(dirfd))
    return 1;
  // A folder opened outside the slow folder, a part of the way at a time
  // (a walk from "/"): the path it leads to with this name decides.
  char link[64];
  char folder[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
  const ssize_t n = NEXT(readlink)(link, folder, sizeof folder - 1);
  if (n <= 0 || folder[0] != '/')
    return 0;
  folder[n] = '\0';
  char whole[PATH_MAX];
  if (snprintf(whole, sizeof whole, "%s/%s", strcmp(folder, "/") == 0 ? "" : folder, path) >=
      (int)sizeof whole)
    return 0;
  return under_prefix(whole);
}

static int is_slow_path(const char* path)
{
  return is_slow_path_at(AT_FDCWD, path);
}

// The disk's answer takes its time; a signal does not hurry it. The
// caller's errno is kept: readdir's callers tell an error from the end
// of the folder by it.
static void wait_for_disk(void)
{
  const int saved_errno = errno;
  struct timespec left = slow_delay;
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  errno = saved_errno;
}

static int hang_file_exists(void)
{
  return hang_file[0] != '\0' && NEXT(access)(hang_file, F_OK) == 0;
}

// Says once that a call hangs: the file is made by the C library's own
// open, never slowed.
static void note_held(void)
{
  static atomic_int told;
  if (atomic_exchange(&told, 1))
    return;
  const int fd = NEXT(open)(held_file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0)
    NEXT(close)(fd);
}

// While the hang file exists the disk does not answer at all.
static void hang_while_told(void)
{
  if (!hang_file_exists())
    return;
  const int saved_errno = errno;
  note_held();
  const struct timespec look = {0, 20000000};
  while (hang_file_exists())
    nanosleep(&look, NULL);
  errno = saved_errno;
}

static int wait_if(int slow)
{
  if (slow) {
    wait_for_disk();
    hang_while_told();
  }
  return slow;
}

// ---- Start: the settings and the inherited descriptors ---------------------

// A process started by a program on the slow disk may inherit descriptors
// of files there (the file it is to read): they are slow here too.
static void mark_inherited_descriptors(void)
{
  DIR* folder = NEXT(opendir)("/proc/self/fd");
  if (!folder)
    return;
  const int own = dirfd(folder);
  struct dirent* entry;
  while ((entry = NEXT(readdir)(folder)) != NULL) {
    char target[PATH_MAX];
    const ssize_t n = NEXT(readlinkat)(own, entry->d_name, target, sizeof target - 1);
    if (n <= 0)
      continue;
    target[n] = '\0';
    const int fd = atoi(entry->d_name);
    if (fd != own && under_prefix(target))
      mark_descriptor(fd, 1);
  }
  NEXT(closedir)(folder);
}

__attribute__((constructor)) static void read_settings(void)
{
  const char* prefix = getenv("KV_SLOWFS_PREFIX");
  if (!prefix || prefix[0] != '/' || strlen(prefix) >= sizeof slow_prefix)
    return;
  strcpy(slow_prefix, prefix);
  slow_prefix_length = strlen(slow_prefix);
  while (slow_prefix_length > 1 && slow_prefix[slow_prefix_length - 1] == '/')
    slow_prefix[--slow_prefix_length] = '\0';
  const char* delay = getenv("KV_SLOWFS_DELAY_MS");
  const long ms = delay && delay[0] ? strtol(delay, NULL, 10) : 50;
  slow_delay.tv_sec = ms > 0 ? ms / 1000 : 0;
  slow_delay.tv_nsec = ms > 0 ? (ms % 1000) * 1000000L : 0;
  const char* hang = getenv("KV_SLOWFS_HANG_WHILE");
  if (hang && hang[0] == '/' && strlen(hang) + sizeof ".held" <= sizeof hang_file) {
    strcpy(hang_file, hang);
    strcpy(held_file, hang);
    strcat(held_file, ".held");
  }
  mark_inherited_descriptors();
}

// ---- Opening: the descriptor of a slow path is slow ------------------------

// open's mode comes only with the flags that create a file.
#define MODE_OF(flags)                     \
  mode_t mode = 0;                         \
  if ((flags) & (O_CREAT | O_TMPFILE)) {   \
    va_list arguments;                     \
    va_start(arguments, flags);            \
    mode = (mode_t)va_arg(arguments, int); \
    va_end(arguments);                     \
  }

static int opened(int fd, int slow)
{
  mark_descriptor(fd, slow);
  return fd;
}

int open(const char* path, int flags, ...)
{
  MODE_OF(flags);
  const int slow = wait_if(is_slow_path(path));
  return opened(NEXT(open)(path, flags, mode), slow);
}

int open64(const char* path, int flags, ...)
{
  MODE_OF(flags);
  const int slow = wait_if(is_slow_path(path));
  return opened(NEXT(open64)(path, flags, mode), slow);
}

int openat(int dirfd, const char* path, int flags, ...)
{
  MODE_OF(flags);
  const int slow = wait_if(is_slow_path_at(dirfd, path));
  return opened(NEXT(openat)(dirfd, path, flags, mode), slow);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
  MODE_OF(flags);
  const int slow = wait_if(is_slow_path_at(dirfd, path));
  return opened(NEXT(openat64)(dirfd, path, flags, mode), slow);
}

FILE* fopen(const char* path, const char* how)
{
  wait_if(is_slow_path(path));
  return NEXT(fopen)(path, how);
}

FILE* fopen64(const char* path, const char* how)
{
  wait_if(is_slow_path(path));
  return NEXT(fopen64)(path, how);
}

DIR* opendir(const char* path)
{
  const int slow = wait_if(is_slow_path(path));
  DIR* folder = NEXT(opendir)(path);
  if (folder)
    mark_descriptor(dirfd(folder), slow);
  return folder;
}

int close(int fd)
{
  mark_descriptor(fd, 0);
  return NEXT(close)(fd);
}

int closedir(DIR* folder)
{
  mark_descriptor(dirfd(folder), 0);
  return NEXT(closedir)(folder);
}

// ---- Reading a slow descriptor ---------------------------------------------

ssize_t read(int fd, void* buffer, size_t count)
{
  wait_if(is_slow_descriptor(fd));
  return NEXT(read)(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
  wait_if(is_slow_descriptor(fd));
  return NEXT(pread)(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset)
{
  wait_if(is_slow_descriptor(fd));
  return NEXT(pread64)(fd, buffer, count, offset);
}

struct dirent* readdir(DIR* folder)
{
  wait_if(is_slow_descriptor(dirfd(folder)));
  return NEXT(readdir)(folder);
}

struct dirent64* readdir64(DIR* folder)
{
  wait_if(is_slow_descriptor(dirfd(folder)));
  return NEXT(readdir64)(folder);
}

int fstat(int fd, struct stat* status)
{
  wait_if(is_slow_descriptor(fd));
  return NEXT(fstat)(fd, status);
}

int fstat64(int fd, struct stat64* status)
{
  wait_if(is_slow_descriptor(fd));
  return NEXT(fstat64)(fd, status);
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size)
{
  wait_if(is_slow_descriptor(fd));
  return NEXT(fgetxattr)(fd, name, value, size);
}

ssize_t flistxattr(int fd, char* list, size_t size)
{
  wait_if(is_slow_descriptor(fd));
  return NEXT(flistxattr)(fd, list, size);
}

// ---- Looking at a slow path ------------------------------------------------

int stat(const char* path, struct stat* status)
{
  wait_if(is_slow_path(path));
  return NEXT(stat)(path, status);
}

int stat64(const char* path, struct stat64* status)
{
  wait_if(is_slow_path(path));
  return NEXT(stat64)(path, status);
}

int lstat(const char* path, struct stat* status)
{
  wait_if(is_slow_path(path));
  return NEXT(lstat)(path, status);
}

int lstat64(const char* path, struct stat64* status)
{
  wait_if(is_slow_path(path));
  return NEXT(lstat64)(path, status);
}

int fstatat(int dirfd, const char* path, struct stat* status, int flags)
{
  wait_if(is_slow_path_at(dirfd, path));
  return NEXT(fstatat)(dirfd, path, status, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* status, int flags)
{
  wait_if(is_slow_path_at(dirfd, path));
  return NEXT(fstatat64)(dirfd, path, status, flags);
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* status)
{
  wait_if(is_slow_path_at(dirfd, path));
  return NEXT(statx)(dirfd, path, flags, mask, status);
}

int statfs(const char* path, struct statfs* status)
{
  wait_if(is_slow_path(path));
  return NEXT(statfs)(path, status);
}

int statfs64(const char* path, struct statfs64* status)
{
  wait_if(is_slow_path(path));
  return NEXT(statfs64)(path, status);
}

int statvfs(const char* path, struct statvfs* status)
{
  wait_if(is_slow_path(path));
  return NEXT(statvfs)(path, status);
}

int statvfs64(const char* path, struct statvfs64* status)
{
  wait_if(is_slow_path(path));
  return NEXT(statvfs64)(path, status);
}

int access(const char* path, int how)
{
  wait_if(is_slow_path(path));
  return NEXT(access)(path, how);
}

int faccessat(int dirfd, const char* path, int how, int flags)
{
  wait_if(is_slow_path_at(dirfd, path));
  return NEXT(faccessat)(dirfd, path, how, flags);
}

ssize_t readlink(const char* path, char* target, size_t size)
{
  wait_if(is_slow_path(path));
  return NEXT(readlink)(path, target, size);
}

ssize_t readlinkat(int dirfd, const char* path, char* target, size_t size)
{
  wait_if(is_slow_path_at(dirfd, path));
  return NEXT(readlinkat)(dirfd, path, target, size);
}

char* realpath(const char* path, char* resolved)
{
  wait_if(is_slow_path(path));
  return NEXT(realpath)(path, resolved);
}

ssize_t getxattr(const char* path, const char* name, void* value, size_t size)
{
  wait_if(is_slow_path(path));
  return NEXT(getxattr)(path, name, value, size);
}

ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size)
{
  wait_if(is_slow_path(path));
  return NEXT(lgetxattr)(path, name, value, size);
}

ssize_t listxattr(const char* path, char* list, size_t size)
{
  wait_if(is_slow_path(path));
  return NEXT(listxattr)(path, list, size);
}

ssize_t llistxattr(const char* path, char* list, size_t size)
{
  wait_if(is_slow_path(path));
  return NEXT(llistxattr)(path, list, size);
}

int inotify_add_watch(int fd, const char* path, uint32_t mask)
{
  wait_if(is_slow_path(path));
  return NEXT(inotify_add_watch)(fd, path, mask);
}
