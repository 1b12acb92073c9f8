/* farfs: a FUSE file system serving a source folder at a mount point, read
 * and write, as a disk far away on a network serves it: every call waits a
 * delay first, and a control file outside the mount makes every call wait
 * until released (a server gone and back) or fail with EIO (a disk gone).
 *
 * usage: farfs SOURCE MOUNTPOINT CONTROL [DELAY_MS]
 *
 * CONTROL is read every 20 ms. It holds words, each of them optional:
 *   delay=MS    the wait of every call from now on, in milliseconds
 *   mode=serve  calls are answered (after the delay)
 *   mode=hang   calls wait until the mode changes
 *   mode=fail   calls fail with EIO at once
 *   serial=N    once the words are in force, N is written to CONTROL.ack
 *   trace=on    every request from now on is written to CONTROL.trace, one
 *               line each, the file begun afresh (when it was off)
 *   trace=off   requests are no longer written there
 * A writer replaces the file whole (a rename) so that it is never read half
 * written, and waits for the acknowledgement to know the words hold.
 *
 * A line of the trace is "MS KIND TID PATH": the milliseconds since the
 * trace began, the kind of request (the call of the file system that
 * answers it: getattr, access, readlink, opendir, readdir, releasedir,
 * open, read, write, flush, release, fsync, statfs, create, mknod, mkdir,
 * unlink, rmdir, symlink, rename, link, chmod, chown, truncate, utimens),
 * the thread of the caller and the path asked for. Each line is written
 * as the request comes, before its wait: one a request the caller makes.
 * A getattr is the kernel's look at a name (a part of a path walked, each
 * part a request of its own: nothing is kept) or at an item's status, the
 * two alike here. Requests the file system does not answer itself are not
 * in it: the kernel asks for extended attributes once, is told none are
 * kept and asks no more; releasedir and release are answered at once (the
 * kernel lets the item go without waiting for them).
 *
 * The kernel keeps no attribute, name or listing of the source: every call
 * a program makes on the mount reaches this process and waits. The program
 * runs in the foreground; SIGTERM ends it (and releases any call held). */
#define FUSE_USE_VERSION 35
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <pthread.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

enum far_mode
{
  FAR_SERVE,
  FAR_HANG,
  FAR_FAIL
};

static struct
{
  pthread_mutex_t lock;
  pthread_cond_t changed; /* signalled when the mode or the delay change */
  enum far_mode mode;
  long delay_ms;
  long serial;
  bool trace; /* whether requests are written to the trace */
} far = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, FAR_SERVE, 0, -1, false};

static int source_fd = -1;       /* the served folder */
static const char* control_path; /* the control file */

/* ---- The control file ---------------------------------------------------------- */

/* The words of the control file, as they read it. */
struct far_words
{
  enum far_mode mode;
  long delay_ms;
  long serial;
  bool trace;
};

static void apply_word(const char* word, struct far_words* words)
{
  if (strncmp(word, "delay=", 6) == 0)
    words->delay_ms = strtol(word + 6, NULL, 10);
  else if (strcmp(word, "mode=serve") == 0)
    words->mode = FAR_SERVE;
  else if (strcmp(word, "mode=hang") == 0)
    words->mode = FAR_HANG;
  else if (strcmp(word, "mode=fail") == 0)
    words->mode = FAR_FAIL;
  else if (strncmp(word, "serial=", 7) == 0)
    words->serial = strtol(word + 7, NULL, 10);
  else if (strcmp(word, "trace=on") == 0)
    words->trace = true;
  else if (strcmp(word, "trace=off") == 0)
    words->trace = false;
}

static void acknowledge(long serial)
{
  char ack[4096], part[4096];
  snprintf(ack, sizeof ack, "%s.ack", control_path);
  snprintf(part, sizeof part, "%s.ack.part", control_path);
  FILE* f = fopen(part, "w");
  if (!f)
    return;
  fprintf(f, "%ld\n", serial);
  fclose(f);
  rename(part, ack);
}

/* ---- The trace ----------------------------------------------------------------- */

static struct
{
  pthread_mutex_t lock;
  FILE* file; /* open while the trace is on */
  struct timespec began;
} trace = {PTHREAD_MUTEX_INITIALIZER, NULL, {0, 0}};

/* Begins the trace afresh (on) or ends it (off). */
static void set_trace(bool on)
{
  pthread_mutex_lock(&trace.lock);
  if (trace.file) {
    fclose(trace.file);
    trace.file = NULL;
  }
  if (on) {
    char path[4096];
    snprintf(path, sizeof path, "%s.trace", control_path);
    trace.file = fopen(path, "w");
    clock_gettime(CLOCK_MONOTONIC, &trace.began);
  }
  pthread_mutex_unlock(&trace.lock);
}

/* Writes the request to the trace, while it is on. */
static void note_request(const char* kind, const char* path)
{
  pthread_mutex_lock(&trace.lock);
  if (trace.file) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long ms = (now.tv_sec - trace.began.tv_sec) * 1000 +
                    (now.tv_nsec - trace.began.tv_nsec) / 1000000;
    struct fuse_context* context = fuse_get_context();
    fprintf(trace.file, "%ld %s %ld %s\n", ms, kind, context ? (long)context->pid : 0L,
            path ? path : "-");
    fflush(trace.file);
  }
  pthread_mutex_unlock(&trace.lock);
}

/* Reads the control file and puts its words in force; a missing file
 * changes nothing. */
static void read_control(void)
{
  FILE* f = fopen(control_path, "r");
  if (!f)
    return;
  pthread_mutex_lock(&far.lock);
  struct far_words words = {far.mode, far.delay_ms, far.serial, far.trace};
  pthread_mutex_unlock(&far.lock);
  char word[64];
  while (fscanf(f, "%63s", word) == 1)
    apply_word(word, &words);
  fclose(f);
  pthread_mutex_lock(&far.lock);
  bool new_serial = words.serial != far.serial;
  bool trace_changed = words.trace != far.trace;
  if (words.mode != far.mode || words.delay_ms != far.delay_ms) {
    far.mode = words.mode;
    far.delay_ms = words.delay_ms < 0 ? 0 : words.delay_ms;
    pthread_cond_broadcast(&far.changed);
  }
  far.serial = words.serial;
  far.trace = words.trace;
  pthread_mutex_unlock(&far.lock);
  if (trace_changed)
    set_trace(words.trace);
  if (new_serial)
    acknowledge(words.serial);
}

static void* watch_control(void* unused)
{
  (void)unused;
  for (;;) {
    read_control();
    usleep(20000);
  }
  return NULL;
}

/* ---- The wait of every call ---------------------------------------------------- */

static struct timespec after_ms(long ms)
{
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  t.tv_sec += ms / 1000;
  t.tv_nsec += (ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec++;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

static bool before(struct timespec a, struct timespec b)
{
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

static bool ending(void)
{
  struct fuse_context* context = fuse_get_context();
  return context && context->fuse && fuse_session_exited(fuse_get_session(context->fuse));
}

/* Waits as the far disk makes a call wait: the delay, and while the disk
 * hangs until it is released. 0 when the call goes on, -EIO when the disk
 * fails or the file system is ending. A held call looks every 50 ms
 * whether the file system ends, so that it never holds the end up. */
static int far_wait(void)
{
  pthread_mutex_lock(&far.lock);
  struct timespec due = after_ms(far.delay_ms);
  int result = 0;
  for (;;) {
    if (far.mode == FAR_FAIL || ending()) {
      result = -EIO;
      break;
    }
    struct timespec now = after_ms(0);
    if (far.mode == FAR_SERVE && !before(now, due))
      break;
    struct timespec step = after_ms(50);
    if (far.mode == FAR_SERVE && before(due, step))
      step = due;
    pthread_cond_timedwait(&far.changed, &far.lock, &step);
  }
  pthread_mutex_unlock(&far.lock);
  return result;
}

/* ---- The passthrough ----------------------------------------------------------- */

/* The path below the source folder ("." for the root). */
static const char* inside(const char* path)
{
  while (*path == '/')
    path++;
  return *path ? path : ".";
}

static int status_of(int ok)
{
  return ok < 0 ? -errno : 0;
}

/* A request of KIND for PATH: written to the trace, then waited on. */
#define FAR_WAIT(kind, path)         \
  do {                               \
    note_request(kind, path);        \
    int far_waited = far_wait();     \
    if (far_waited)                  \
      return far_waited;             \
  } while (0)

static void* far_init(struct fuse_conn_info* conn, struct fuse_config* cfg)
{
  (void)conn;
  /* Nothing of the source is kept by the kernel: each call reaches us. */
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->kernel_cache = 0;
  cfg->use_ino = 1;
  return NULL;
}

static int far_getattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
  FAR_WAIT("getattr", path);
  if (fi)
    return status_of(fstat((int)fi->fh, st));
  return status_of(fstatat(source_fd, inside(path), st, AT_SYMLINK_NOFOLLOW));
}

static int far_access(const char* path, int mask)
{
  FAR_WAIT("access", path);
  return status_of(faccessat(source_fd, inside(path), mask, 0));
}

static int far_readlink(const char* path, char* buf, size_t size)
{
  FAR_WAIT("readlink", path);
  ssize_t n = readlinkat(source_fd, inside(path), buf, size - 1);
  if (n < 0)
    return -errno;
  buf[n] = '\0';
  return 0;
}

static int far_opendir(const char* path, struct fuse_file_info* fi)
{
  FAR_WAIT("opendir", path);
  int fd = openat(source_fd, inside(path), O_RDONLY | O_DIRECTORY);
  if (fd < 0)
    return -errno;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    int error = errno;
    close(fd);
    return -error;
  }
  fi->fh = (uint64_t)(uintptr_t)dir;
  return 0;
}

static int far_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
                       struct fuse_file_info* fi, enum fuse_readdir_flags flags)
{
  (void)flags;
  FAR_WAIT("readdir", path);
  DIR* dir = (DIR*)(uintptr_t)fi->fh;
  if (offset == 0)
    rewinddir(dir);
  else
    seekdir(dir, offset);
  struct dirent* entry;
  errno = 0;
  while ((entry = readdir(dir)) != NULL) {
    struct stat st = {0};
    st.st_ino = entry->d_ino;
    st.st_mode = (mode_t)DTTOIF(entry->d_type);
    if (fill(buf, entry->d_name, &st, telldir(dir), 0))
      return 0;
  }
  return -errno;
}

static int far_releasedir(const char* path, struct fuse_file_info* fi)
{
  note_request("releasedir", path);
  closedir((DIR*)(uintptr_t)fi->fh);
  return 0;
}

static int far_mknod(const char* path, mode_t mode, dev_t rdev)
{
  FAR_WAIT("mknod", path);
  if (S_ISFIFO(mode))
    return status_of(mkfifoat(source_fd, inside(path), mode));
  return status_of(mknodat(source_fd, inside(path), mode, rdev));
}

static int far_mkdir(const char* path, mode_t mode)
{
  FAR_WAIT("mkdir", path);
  return status_of(mkdirat(source_fd, inside(path), mode));
}

static int far_unlink(const char* path)
{
  FAR_WAIT("unlink", path);
  return status_of(unlinkat(source_fd, inside(path), 0));
}

static int far_rmdir(const char* path)
{
  FAR_WAIT("rmdir", path);
  return status_of(unlinkat(source_fd, inside(path), AT_REMOVEDIR));
}

static int far_symlink(const char* target, const char* path)
{
  FAR_WAIT("symlink", path);
  return status_of(symlinkat(target, source_fd, inside(path)));
}

static int far_rename(const char* from, const char* to, unsigned int flags)
{
  FAR_WAIT("rename", from);
  return status_of(renameat2(source_fd, inside(from), source_fd, inside(to), flags));
}

static int far_link(const char* from, const char* to)
{
  FAR_WAIT("link", from);
  return status_of(linkat(source_fd, inside(from), source_fd, inside(to), 0));
}

static int far_chmod(const char* path, mode_t mode, struct fuse_file_info* fi)
{
  FAR_WAIT("chmod", path);
  if (fi)
    return status_of(fchmod((int)fi->fh, mode));
  return status_of(fchmodat(source_fd, inside(path), mode, 0));
}

static int far_chown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi)
{
  FAR_WAIT("chown", path);
  if (fi)
    return status_of(fchown((int)fi->fh, uid, gid));
  return status_of(fchownat(source_fd, inside(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

static int far_truncate(const char* path, off_t size, struct fuse_file_info* fi)
{
  FAR_WAIT("truncate", path);
  if (fi)
    return status_of(ftruncate((int)fi->fh, size));
  int fd = openat(source_fd, inside(path), O_WRONLY);
  if (fd < 0)
    return -errno;
  int result = status_of(ftruncate(fd, size));
  close(fd);
  return result;
}

static int far_utimens(const char* path, const struct timespec times[2], struct fuse_file_info* fi)
{
  FAR_WAIT("utimens", path);
  if (fi)
    return status_of(futimens((int)fi->fh, times));
  return status_of(utimensat(source_fd, inside(path), times, AT_SYMLINK_NOFOLLOW));
}

static int far_create(const char* path, mode_t mode, struct fuse_file_info* fi)
{
  FAR_WAIT("create", path);
  int fd = openat(source_fd, inside(path), fi->flags, mode);
  if (fd < 0)
    return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int far_open(const char* path, struct fuse_file_info* fi)
{
  FAR_WAIT("open", path);
  int fd = openat(source_fd, inside(path), fi->flags & ~O_NOFOLLOW);
  if (fd < 0)
    return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int far_read(const char* path, char* buf, size_t size, off_t offset,
                    struct fuse_file_info* fi)
{
  FAR_WAIT("read", path);
  ssize_t n = pread((int)fi->fh, buf, size, offset);
  return n < 0 ? -errno : (int)n;
}

static int far_write(const char* path, const char* buf, size_t size, off_t offset,
                     struct fuse_file_info* fi)
{
  FAR_WAIT("write", path);
  ssize_t n = pwrite((int)fi->fh, buf, size, offset);
  return n < 0 ? -errno : (int)n;
}

static int far_statfs(const char* path, struct statvfs* st)
{
  FAR_WAIT("statfs", path);
  return status_of(fstatvfs(source_fd, st));
}

static int far_flush(const char* path, struct fuse_file_info* fi)
{
  (void)fi;
  FAR_WAIT("flush", path);
  return 0;
}

/* The descriptor is closed whatever the far disk does: the kernel has
 * let the file go already. */
static int far_release(const char* path, struct fuse_file_info* fi)
{
  note_request("release", path);
  close((int)fi->fh);
  return 0;
}

static int far_fsync(const char* path, int data_only, struct fuse_file_info* fi)
{
  FAR_WAIT("fsync", path);
  return status_of(data_only ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}

static const struct fuse_operations far_operations = {
    .init = far_init,
    .getattr = far_getattr,
    .access = far_access,
    .readlink = far_readlink,
    .opendir = far_opendir,
    .readdir = far_readdir,
    .releasedir = far_releasedir,
    .mknod = far_mknod,
    .mkdir = far_mkdir,
    .unlink = far_unlink,
    .rmdir = far_rmdir,
    .symlink = far_symlink,
    .rename = far_rename,
    .link = far_link,
    .chmod = far_chmod,
    .chown = far_chown,
    .truncate = far_truncate,
    .utimens = far_utimens,
    .create = far_create,
    .open = far_open,
    .read = far_read,
    .write = far_write,
    .statfs = far_statfs,
    .flush = far_flush,
    .release = far_release,
    .fsync = far_fsync,
};

static void usage(FILE* to)
{
  fprintf(to,
          "usage: farfs SOURCE MOUNTPOINT CONTROL [DELAY_MS]\n"
          "Serves SOURCE at MOUNTPOINT, every call DELAY_MS late (0 by default);\n"
          "CONTROL (words delay=MS mode=serve|hang|fail trace=on|off serial=N) changes\n"
          "both, and writes each request to CONTROL.trace while the trace is on.\n");
}

int main(int argc, char** argv)
{
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    usage(stdout);
    return 0;
  }
  if (argc < 4 || argc > 5) {
    usage(stderr);
    return 2;
  }
  source_fd = open(argv[1], O_RDONLY | O_DIRECTORY);
  if (source_fd < 0) {
    fprintf(stderr, "farfs: %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  control_path = argv[3];
  far.delay_ms = argc == 5 ? strtol(argv[4], NULL, 10) : 0;
  read_control();
  pthread_t watcher;
  if (pthread_create(&watcher, NULL, watch_control, NULL) != 0) {
    fprintf(stderr, "farfs: no thread to read %s\n", control_path);
    return 1;
  }
  pthread_detach(watcher);
  /* In the foreground, as every process of the caller's; the kernel's
   * own permission checks, as the source's owner set them. */
  static char foreground[] = "-f", option[] = "-o", options[] = "fsname=farfs,default_permissions";
  char* fuse_argv[] = {argv[0], foreground, option, options, argv[2], NULL};
  return fuse_main(5, fuse_argv, &far_operations, NULL);
}
