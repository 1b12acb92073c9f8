/* farfs: a FUSE file system serving a source folder at a mount point, read
 * and write, as a disk far away on a network serves it: every call waits a
 * delay first, and a control file outside the mount makes every call wait
 * until released (a server gone and back) or fail with EIO (a disk gone).
 *
 * usage: farfs SOURCE MOUNTPOINT CONTROL [DELAY_MS [CHECKS]]
 *
 * CHECKS says who checks a call's permissions: "kernel" (the default), the
 * kernel, against the attributes it asks the disk for before each check
 * (a request of its own, as it keeps none: one before each look at a name
 * and each change of a folder); "server", the disk itself, as a network
 * disk's server does: each call is made as its caller (the caller's user,
 * group and groups), and the source's file system checks it.
 *
 * CONTROL is read every 20 ms. It holds words, each of them optional:
 *   delay=MS    the wait of every call from now on, in milliseconds
 *   mode=serve  calls are answered (after the delay)
 *   mode=hang   calls wait until the mode changes
 *   mode=fail   calls fail with EIO at once
 *   hang_after_rename=NAME
 *               while the word stands, a rename that gives an item the
 *               name NAME is answered and then the mode becomes hang: every
 *               call after it waits (a server gone just after a rename)
 *   hang_after_rename_from=NAME
 *               the same for a rename that takes an item from the name NAME
 *   serial=N    once the words are in force, N is written to CONTROL.ack
 *   flags=refuse  a rename with a flag (an exchange, a rename that must not
 *               replace) is refused with EINVAL, as sshfs refuses it
 *   flags=pass  such a rename is carried out (the default)
 *   links=refuse  a hard link is refused with EPERM, as a disk without
 *               hard links refuses it (FAT, many FUSE and network disks)
 *   links=pass  a hard link is made (the default)
 *   attributes=serve  extended attributes are listed, read and written
 *               through to the source's files (system.* ones as the kernel
 *               lets them through; POSIX ACLs it does not)
 *   attributes=none  every extended attribute call fails with EOPNOTSUPP
 *               at once, as on a disk that keeps none (the default)
 *   saveat=NAME another program's save: when the SAVECALLth rename or link
 *               naming NAME (its path inside the mount, as its source or
 *               its destination) arrives, after the delay and before the
 *               call is carried out or refused, the bytes of the file
 *               SAVEFROM (a path outside the mount) land at NAME in the
 *               source; once, until words with a new serial arm it again
 *   savefrom=PATH  the file of the save's bytes (required with saveat)
 *   savecall=N  the call the save lands at (1, the first, by default)
 *   saveby=rename  the save is a new file (of the old one's owner, group
 *               and mode) renamed over NAME, as editors save (the default)
 *   saveby=write  the save is written into the file at NAME, made where
 *               none is there
 *   saveowner=UID  the save is this user's (user and group UID), as
 *               another user's file made at a name in a sticky folder;
 *               with saveby=write it is made only where the name is free
 *   trace=on    every request from now on is written to CONTROL.trace, one
 *               line each, the file begun afresh (when it was off)
 *   trace=off   requests are no longer written there
 * A word holds no space (NAME and PATH neither). Words with a new serial
 * disarm a save they do not name. Each save made adds one to the count
 * written to CONTROL.saved.
 * A writer replaces the file whole (a rename) so that it is never read half
 * written, and waits for the acknowledgement to know the words hold.
 *
 * CONTROL.calls holds how many calls the file system was asked since its
 * start (each request of the kernel's, the ones that end a file's use
 * apart), written as the count changes, at most every 20 ms.
 *
 * A line of the trace is "MS KIND TID PID PATH": the milliseconds since
 * the trace began, the kind of request (the call of the file system that
 * answers it: getattr, access, readlink, opendir, readdir, releasedir,
 * open, read, write, flush, release, fsync, statfs, create, mknod, mkdir,
 * unlink, rmdir, symlink, rename, link, chmod, chown, truncate, utimens,
 * getxattr, listxattr, setxattr, removexattr), the thread of the caller
 * and its process (0 for the kernel's own requests, and a process that
 * ended before its request was written), and the path asked for (a
 * rename's or a link's source). Each line is
 * written as the request comes, before its wait: one a request the caller
 * makes. A getattr is the kernel's look at a name (a part of a path
 * walked, each part a request of its own: nothing is kept) or at an
 * item's status, the two alike here. Some are answered at once, neither
 * late nor held: releasedir and release (the kernel lets the item go
 * without waiting for them), and the attribute calls while the disk keeps
 * no attributes.
 *
 * The kernel keeps no attribute, name or listing of the source: every call
 * a program makes on the mount reaches this process and waits. The program
 * runs in the foreground; SIGTERM ends it (and releases any call held).
 *
 * Run by root, the disk serves every user, as a network share does: other
 * users may use the mount (allow_other, each one's permissions checked,
 * the sticky bit among them), and what a user makes there is that
 * user's. */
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
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/xattr.h>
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
  char hang_after_rename[256];      /* "" for none */
  char hang_after_rename_from[256]; /* "" for none */
  unsigned long calls;
  bool refuse_flags;
  bool refuse_links;
  bool attributes;
  bool trace; /* whether requests are written to the trace */
} far = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, FAR_SERVE, 0, -1, "", "", 0, false,
         false, false, false};

#define FAR_PATH_MAX 4096

/* Another program's save, armed by the words (saveat=...). */
struct far_save
{
  char at[FAR_PATH_MAX];   /* the name inside the mount; "" when none is armed */
  char from[FAR_PATH_MAX]; /* the file whose bytes are saved */
  long call;               /* the call naming `at` the save lands at */
  bool in_place;           /* written into the file, else renamed over it */
  long owner;              /* the user (and group) the save is given; -1 none */
};

static struct
{
  pthread_mutex_t lock;
  struct far_save armed;
  long seen; /* calls naming armed.at since it was armed */
  long made; /* saves made since the start */
} save = {PTHREAD_MUTEX_INITIALIZER, {"", "", 1, false, -1}, 0, 0};

/* Every word's value as a read of the control file finds it. */
struct far_words
{
  enum far_mode mode;
  long delay_ms;
  long serial;
  bool refuse_flags;
  bool refuse_links;
  bool attributes;
  bool trace;
  char hang_after_rename[256];
  char hang_after_rename_from[256];
  struct far_save save;
};

static int source_fd = -1;       /* the served folder */
static bool server_checks;       /* CHECKS "server": each call made as its caller */
static const char* control_path; /* the control file */

/* ---- The control file ---------------------------------------------------------- */

static void copy_word(char* to, const char* value)
{
  snprintf(to, FAR_PATH_MAX, "%s", value);
}

static void apply_word(const char* word, struct far_words* words)
{
  if (strncmp(word, "hang_after_rename=", 18) == 0)
    snprintf(words->hang_after_rename, sizeof words->hang_after_rename, "%.255s", word + 18);
  else if (strncmp(word, "hang_after_rename_from=", 23) == 0)
    snprintf(words->hang_after_rename_from, sizeof words->hang_after_rename_from, "%.255s",
             word + 23);
  else if (strncmp(word, "delay=", 6) == 0)
    words->delay_ms = strtol(word + 6, NULL, 10);
  else if (strcmp(word, "mode=serve") == 0)
    words->mode = FAR_SERVE;
  else if (strcmp(word, "mode=hang") == 0)
    words->mode = FAR_HANG;
  else if (strcmp(word, "mode=fail") == 0)
    words->mode = FAR_FAIL;
  else if (strncmp(word, "serial=", 7) == 0)
    words->serial = strtol(word + 7, NULL, 10);
  else if (strcmp(word, "flags=refuse") == 0)
    words->refuse_flags = true;
  else if (strcmp(word, "flags=pass") == 0)
    words->refuse_flags = false;
  else if (strcmp(word, "links=refuse") == 0)
    words->refuse_links = true;
  else if (strcmp(word, "links=pass") == 0)
    words->refuse_links = false;
  else if (strcmp(word, "attributes=serve") == 0)
    words->attributes = true;
  else if (strcmp(word, "attributes=none") == 0)
    words->attributes = false;
  else if (strncmp(word, "saveat=", 7) == 0)
    copy_word(words->save.at, word + 7);
  else if (strncmp(word, "savefrom=", 9) == 0)
    copy_word(words->save.from, word + 9);
  else if (strncmp(word, "savecall=", 9) == 0)
    words->save.call = strtol(word + 9, NULL, 10);
  else if (strcmp(word, "saveby=write") == 0)
    words->save.in_place = true;
  else if (strcmp(word, "saveby=rename") == 0)
    words->save.in_place = false;
  else if (strncmp(word, "saveowner=", 10) == 0)
    words->save.owner = strtol(word + 10, NULL, 10);
  else if (strcmp(word, "trace=on") == 0)
    words->trace = true;
  else if (strcmp(word, "trace=off") == 0)
    words->trace = false;
}

/* Writes VALUE to CONTROL.SUFFIX, whole (a rename). */
static void tell(const char* suffix, long value)
{
  char told[FAR_PATH_MAX + 16], part[FAR_PATH_MAX + 32];
  snprintf(told, sizeof told, "%s.%s", control_path, suffix);
  snprintf(part, sizeof part, "%s.%s.part", control_path, suffix);
  FILE* f = fopen(part, "w");
  if (!f)
    return;
  fprintf(f, "%ld\n", value);
  fclose(f);
  rename(part, told);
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
    char path[FAR_PATH_MAX + 16];
    snprintf(path, sizeof path, "%s.trace", control_path);
    trace.file = fopen(path, "w");
    clock_gettime(CLOCK_MONOTONIC, &trace.began);
  }
  pthread_mutex_unlock(&trace.lock);
}

/* The process of a thread (its thread group, from /proc), 0 where it
 * cannot be told. */
static long process_of(long thread)
{
  char path[64];
  snprintf(path, sizeof path, "/proc/%ld/status", thread);
  FILE* status = thread > 0 ? fopen(path, "re") : NULL;
  if (!status)
    return 0;
  long process = 0;
  char line[256];
  while (fgets(line, sizeof line, status))
    if (sscanf(line, "Tgid: %ld", &process) == 1)
      break;
  fclose(status);
  return process;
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
    const long thread = context ? (long)context->pid : 0L;
    fprintf(trace.file, "%ld %s %ld %ld %s\n", ms, kind, thread, process_of(thread),
            path ? path : "-");
    fflush(trace.file);
  }
  pthread_mutex_unlock(&trace.lock);
}

/* Reads the control file and puts its words in force; a missing file
 * changes nothing. The mode and the delay are put in force once for each
 * serial (each time a file without one is read): a mode a rename set since
 * stays until the next words. */
static void read_control(void)
{
  FILE* f = fopen(control_path, "r");
  if (!f)
    return;
  static struct far_words words;
  pthread_mutex_lock(&far.lock);
  words.mode = far.mode;
  words.delay_ms = far.delay_ms;
  words.serial = -1;
  words.refuse_flags = far.refuse_flags;
  words.refuse_links = far.refuse_links;
  words.attributes = far.attributes;
  words.trace = far.trace;
  pthread_mutex_unlock(&far.lock);
  words.hang_after_rename[0] = '\0';
  words.hang_after_rename_from[0] = '\0';
  words.save = (struct far_save){"", "", 1, false, -1};
  static char word[FAR_PATH_MAX];
  while (fscanf(f, "%4095s", word) == 1)
    apply_word(word, &words);
  fclose(f);
  pthread_mutex_lock(&far.lock);
  snprintf(far.hang_after_rename, sizeof far.hang_after_rename, "%s", words.hang_after_rename);
  snprintf(far.hang_after_rename_from, sizeof far.hang_after_rename_from, "%s",
           words.hang_after_rename_from);
  bool new_serial = words.serial != far.serial;
  if (new_serial || words.serial == -1) {
    far.mode = words.mode;
    far.delay_ms = words.delay_ms < 0 ? 0 : words.delay_ms;
    pthread_cond_broadcast(&far.changed);
  }
  far.serial = words.serial;
  far.refuse_flags = words.refuse_flags;
  far.refuse_links = words.refuse_links;
  far.attributes = words.attributes;
  const bool trace_changed = words.trace != far.trace;
  far.trace = words.trace;
  pthread_mutex_unlock(&far.lock);
  if (trace_changed)
    set_trace(words.trace);
  if (new_serial && words.serial != -1) {
    pthread_mutex_lock(&save.lock);
    save.armed = words.save;
    if (!save.armed.from[0])
      save.armed.at[0] = '\0';
    save.seen = 0;
    pthread_mutex_unlock(&save.lock);
    tell("ack", words.serial);
  }
}

/* Writes the count of calls to CONTROL.calls when it changed. */
static void tell_calls(unsigned long* told)
{
  pthread_mutex_lock(&far.lock);
  unsigned long calls = far.calls;
  pthread_mutex_unlock(&far.lock);
  if (calls == *told)
    return;
  char path[4096], part[4096];
  snprintf(path, sizeof path, "%s.calls", control_path);
  snprintf(part, sizeof part, "%s.calls.part", control_path);
  FILE* f = fopen(part, "w");
  if (!f)
    return;
  fprintf(f, "%lu\n", calls);
  fclose(f);
  if (rename(part, path) == 0)
    *told = calls;
}

static void* watch_control(void* unused)
{
  (void)unused;
  unsigned long told = (unsigned long)-1;
  for (;;) {
    read_control();
    tell_calls(&told);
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
  far.calls++;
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

/* Where the disk checks the calls (CHECKS "server", run by root): the
 * thread takes on the identity of the caller of the call it answers, for
 * the file system (its user, group and groups: the raw calls, which change
 * this thread alone), as a server acts as the user it serves. */
static void act_as_caller(void)
{
  if (!server_checks || geteuid() != 0)
    return;
  struct fuse_context* context = fuse_get_context();
  gid_t groups[256];
  int count = context ? fuse_getgroups(256, groups) : 0;
  if (count < 0 || count > 256)
    count = 0;
  syscall(SYS_setgroups, (size_t)count, groups);
  syscall(SYS_setfsgid, context ? context->gid : 0);
  syscall(SYS_setfsuid, context ? context->uid : 0);
}

/* The thread acts as the server itself again (another program's save). */
static void act_as_server(void)
{
  if (!server_checks || geteuid() != 0)
    return;
  syscall(SYS_setfsuid, 0);
  syscall(SYS_setfsgid, 0);
  syscall(SYS_setgroups, (size_t)0, NULL);
}

/* A request of KIND for PATH: written to the trace, then waited on; then
 * made as its caller where the disk checks the calls. */
#define FAR_WAIT(kind, path)     \
  do {                           \
    note_request(kind, path);    \
    int far_waited = far_wait(); \
    if (far_waited)              \
      return far_waited;         \
    act_as_caller();             \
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
  return status_of(faccessat(source_fd, inside(path), mask, server_checks ? AT_EACCESS : 0));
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

/* What a call made is the caller's, where this process may give it (run
 * by root): the result of the call, or -errno where the item could not be
 * given. */
static int given_to_caller(int result, const char* path)
{
  struct fuse_context* context = fuse_get_context();
  if (result != 0 || server_checks || geteuid() != 0 || !context || context->uid == 0)
    return result;
  return status_of(
      fchownat(source_fd, inside(path), context->uid, context->gid, AT_SYMLINK_NOFOLLOW));
}

static int far_mknod(const char* path, mode_t mode, dev_t rdev)
{
  FAR_WAIT("mknod", path);
  if (S_ISFIFO(mode))
    return given_to_caller(status_of(mkfifoat(source_fd, inside(path), mode)), path);
  return given_to_caller(status_of(mknodat(source_fd, inside(path), mode, rdev)), path);
}

static int far_mkdir(const char* path, mode_t mode)
{
  FAR_WAIT("mkdir", path);
  return given_to_caller(status_of(mkdirat(source_fd, inside(path), mode)), path);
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
  return given_to_caller(status_of(symlinkat(target, source_fd, inside(path))), path);
}

/* Whether PATH's last part is NAME. */
static bool named(const char* path, const char* name)
{
  const char* slash = strrchr(path, '/');
  return strcmp(slash ? slash + 1 : path, name) == 0;
}

static bool flags_refused(void)
{
  pthread_mutex_lock(&far.lock);
  bool refused = far.refuse_flags;
  pthread_mutex_unlock(&far.lock);
  return refused;
}

static bool links_refused(void)
{
  pthread_mutex_lock(&far.lock);
  bool refused = far.refuse_links;
  pthread_mutex_unlock(&far.lock);
  return refused;
}

/* The bytes of the file FROM, or NULL; their count in *size. */
static char* bytes_of(const char* from, size_t* size)
{
  FILE* f = fopen(from, "rb");
  if (!f)
    return NULL;
  char* bytes = NULL;
  *size = 0;
  size_t room = 0;
  for (;;) {
    if (*size == room) {
      room = room ? room * 2 : 65536;
      char* more = realloc(bytes, room);
      if (!more)
        break;
      bytes = more;
    }
    size_t n = fread(bytes + *size, 1, room - *size, f);
    if (n == 0)
      break;
    *size += n;
  }
  fclose(f);
  return bytes;
}

static bool write_all(int fd, const char* bytes, size_t size)
{
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0)
      return false;
    done += (size_t)n;
  }
  return true;
}

/* The armed save lands at its name in the source, as another program
 * would make it there. */
static void make_save(const struct far_save* armed)
{
  act_as_server();
  size_t size = 0;
  char* bytes = bytes_of(armed->from, &size);
  if (!bytes)
    return;
  struct stat old;
  bool had = fstatat(source_fd, armed->at, &old, AT_SYMLINK_NOFOLLOW) == 0;
  bool made = false;
  if (armed->in_place) {
    /* Another user cannot open the user's file: his file is made only
     * where the name is free. */
    const int exclusive = armed->owner >= 0 ? O_EXCL : 0;
    int fd = openat(source_fd, armed->at, O_WRONLY | O_CREAT | O_TRUNC | exclusive, 0644);
    made = fd >= 0 && write_all(fd, bytes, size);
    if (fd >= 0 && armed->owner >= 0)
      made = made && fchown(fd, (uid_t)armed->owner, (gid_t)armed->owner) == 0;
    if (fd >= 0)
      close(fd);
  } else {
    char part[FAR_PATH_MAX + 16];
    snprintf(part, sizeof part, "%s.farfs-save", armed->at);
    int fd = openat(source_fd, part, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    made = fd >= 0 && write_all(fd, bytes, size);
    if (fd >= 0 && had) {
      made = made && fchown(fd, old.st_uid, old.st_gid) == 0;
      made = made && fchmod(fd, old.st_mode & 07777) == 0;
    }
    if (fd >= 0 && armed->owner >= 0)
      made = made && fchown(fd, (uid_t)armed->owner, (gid_t)armed->owner) == 0;
    if (fd >= 0)
      close(fd);
    made = made && renameat(source_fd, part, source_fd, armed->at) == 0;
  }
  free(bytes);
  if (made) {
    pthread_mutex_lock(&save.lock);
    long count = ++save.made;
    pthread_mutex_unlock(&save.lock);
    tell("saved", count);
  }
  act_as_caller();
}

/* Before a rename or a link from FROM to TO: the armed save lands when this
 * is the call naming its name that it waits for. */
static void save_if_named(const char* from, const char* to)
{
  pthread_mutex_lock(&save.lock);
  bool due = save.armed.at[0] &&
             (strcmp(inside(from), save.armed.at) == 0 || strcmp(inside(to), save.armed.at) == 0) &&
             ++save.seen == save.armed.call;
  struct far_save armed;
  if (due) {
    armed = save.armed;
    save.armed.at[0] = '\0';
  }
  pthread_mutex_unlock(&save.lock);
  if (due)
    make_save(&armed);
}

static int far_rename(const char* from, const char* to, unsigned int flags)
{
  FAR_WAIT("rename", from);
  save_if_named(from, to);
  if (flags != 0 && flags_refused())
    return -EINVAL;
  int result = status_of(renameat2(source_fd, inside(from), source_fd, inside(to), flags));
  pthread_mutex_lock(&far.lock);
  if (result == 0 && ((far.hang_after_rename[0] != '\0' && named(to, far.hang_after_rename)) ||
                      (far.hang_after_rename_from[0] != '\0' &&
                       named(from, far.hang_after_rename_from)))) {
    far.mode = FAR_HANG;
    pthread_cond_broadcast(&far.changed);
  }
  pthread_mutex_unlock(&far.lock);
  return result;
}

static int far_link(const char* from, const char* to)
{
  FAR_WAIT("link", from);
  save_if_named(from, to);
  if (links_refused())
    return -EPERM;
  return status_of(linkat(source_fd, inside(from), source_fd, inside(to), 0));
}

/* ---- Extended attributes --------------------------------------------------------- */

static bool attributes_served(void)
{
  pthread_mutex_lock(&far.lock);
  bool served = far.attributes;
  pthread_mutex_unlock(&far.lock);
  return served;
}

/* The source's item at PATH, through the source folder's descriptor (an
 * attribute call names a path; a link at its end is not followed). */
static void source_path(const char* path, char* out, size_t size)
{
  snprintf(out, size, "/proc/self/fd/%d/%s", source_fd, inside(path));
}

/* A disk that keeps no attributes answers at once, as the kernel answers
 * for a FUSE disk without attribute calls: neither late nor held. */
#define FAR_ATTRIBUTES(kind, path, call) \
  do {                                   \
    if (!attributes_served()) {          \
      note_request(kind, path);          \
      return -EOPNOTSUPP;                \
    }                                    \
    FAR_WAIT(kind, path);                \
    char at[FAR_PATH_MAX + 32];       \
    source_path(path, at, sizeof at); \
    ssize_t n = call;                 \
    return n < 0 ? -errno : (int)n;   \
  } while (0)

static int far_setxattr(const char* path, const char* name, const char* value, size_t size,
                        int flags)
{
  FAR_ATTRIBUTES("setxattr", path, lsetxattr(at, name, value, size, flags));
}

static int far_getxattr(const char* path, const char* name, char* value, size_t size)
{
  FAR_ATTRIBUTES("getxattr", path, lgetxattr(at, name, value, size));
}

static int far_listxattr(const char* path, char* list, size_t size)
{
  FAR_ATTRIBUTES("listxattr", path, llistxattr(at, list, size));
}

static int far_removexattr(const char* path, const char* name)
{
  FAR_ATTRIBUTES("removexattr", path, lremovexattr(at, name));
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
  return given_to_caller(0, path);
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
    .setxattr = far_setxattr,
    .getxattr = far_getxattr,
    .listxattr = far_listxattr,
    .removexattr = far_removexattr,
};

static void usage(FILE* to)
{
  fprintf(to,
          "usage: farfs SOURCE MOUNTPOINT CONTROL [DELAY_MS [kernel|server]]\n"
          "Serves SOURCE at MOUNTPOINT, every call DELAY_MS late (0 by default),\n"
          "its permissions checked by the kernel or by the disk itself;\n"
          "CONTROL (words delay=MS mode=serve|hang|fail serial=N flags=refuse|pass\n"
          "links=refuse|pass "
          "attributes=serve|none saveat=NAME savefrom=PATH savecall=N\n"
          "saveby=rename|write trace=on|off) changes both and more (see farfs.c).\n");
}

int main(int argc, char** argv)
{
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    usage(stdout);
    return 0;
  }
  if (argc < 4 || argc > 6 || (argc == 6 && strcmp(argv[5], "kernel") != 0 &&
                                 strcmp(argv[5], "server") != 0)) {
    usage(stderr);
    return 2;
  }
  source_fd = open(argv[1], O_RDONLY | O_DIRECTORY);
  if (source_fd < 0) {
    fprintf(stderr, "farfs: %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  control_path = argv[3];
  far.delay_ms = argc >= 5 ? strtol(argv[4], NULL, 10) : 0;
  server_checks = argc == 6 && strcmp(argv[5], "server") == 0;
  read_control();
  pthread_t watcher;
  if (pthread_create(&watcher, NULL, watch_control, NULL) != 0) {
    fprintf(stderr, "farfs: no thread to read %s\n", control_path);
    return 1;
  }
  pthread_detach(watcher);
  /* In the foreground, as every process of the caller's; the kernel's
   * own permission checks, as the source's owner set them, unless the disk
   * checks the calls itself. */
  static char foreground[] = "-f", option[] = "-o", options[] = "fsname=farfs,default_permissions",
              shared[] = "fsname=farfs,default_permissions,allow_other",
              server[] = "fsname=farfs", server_shared[] = "fsname=farfs,allow_other";
  char* chosen = geteuid() == 0 ? (server_checks ? server_shared : shared)
                                : (server_checks ? server : options);
  char* fuse_argv[] = {argv[0], foreground, option, chosen, argv[2], NULL};
  return fuse_main(5, fuse_argv, &far_operations, NULL);
}
