#include "decoder/sandbox.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/sanitizers.h"

namespace kvdecoder {

namespace {

#if defined(KV_ADDRESS_SANITIZER) || defined(KV_THREAD_SANITIZER)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Sets a limit, never above the one already in force.
bool limit(int resource, int64_t soft, int64_t hard)
{
  struct rlimit r;
  if (::getrlimit(resource, &r) != 0)
    return false;
  if (r.rlim_max == RLIM_INFINITY || rlim_t(hard) < r.rlim_max)
    r.rlim_max = rlim_t(hard);
  r.rlim_cur = std::min(rlim_t(soft), r.rlim_max);
  return ::setrlimit(resource, &r) == 0;
}

// Refused outright: new processes and programs, sockets, and every call
// that makes, removes or renames a name in the file system or changes who
// may use it.
constexpr int kRefused[] = {
    SCMP_SYS(fork),
    SCMP_SYS(vfork),
    SCMP_SYS(execve),
    SCMP_SYS(execveat),
    SCMP_SYS(socket),
    SCMP_SYS(socketpair),
    SCMP_SYS(creat),
    SCMP_SYS(mkdir),
    SCMP_SYS(mkdirat),
    SCMP_SYS(rmdir),
    SCMP_SYS(unlink),
    SCMP_SYS(unlinkat),
    SCMP_SYS(rename),
    SCMP_SYS(renameat),
    SCMP_SYS(renameat2),
    SCMP_SYS(link),
    SCMP_SYS(linkat),
    SCMP_SYS(symlink),
    SCMP_SYS(symlinkat),
    SCMP_SYS(truncate),
    SCMP_SYS(chmod),
    SCMP_SYS(fchmodat),
    SCMP_SYS(chown),
    SCMP_SYS(lchown),
    SCMP_SYS(fchownat),
    SCMP_SYS(mknod),
    SCMP_SYS(mknodat),
    SCMP_SYS(ptrace),
    SCMP_SYS(process_vm_writev),
};

// The open flags that write or create.
constexpr int kWritingFlags[] = {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC};

bool addRules(scmp_filter_ctx ctx)
{
  const uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
  for (int call : kRefused)
    if (seccomp_rule_add(ctx, refuse, call, 0) != 0)
      return false;
  // Calls whose arguments the filter cannot read: as if the kernel lacked
  // them, so that the C library falls back on clone and openat.
  for (int call : {SCMP_SYS(clone3), SCMP_SYS(openat2)})
    if (seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), call, 0) != 0)
      return false;
  // clone is allowed for threads only.
  if (seccomp_rule_add(ctx, refuse, SCMP_SYS(clone), 1,
                       SCMP_A0_64(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) != 0)
    return false;
  for (int flag : kWritingFlags)
    if (seccomp_rule_add(ctx, refuse, SCMP_SYS(open), 1,
                         SCMP_A1_32(SCMP_CMP_MASKED_EQ, uint32_t(flag), uint32_t(flag))) != 0 ||
        seccomp_rule_add(ctx, refuse, SCMP_SYS(openat), 1,
                         SCMP_A2_32(SCMP_CMP_MASKED_EQ, uint32_t(flag), uint32_t(flag))) != 0)
      return false;
  // Signals go to the decoder itself only: a first argument other than its
  // own process id is refused (a comparison written out, as SCMP_A0_32
  // leaves the second datum, unused by SCMP_CMP_NE, to the compiler).
  const scmp_arg_cmp notSelf{0, SCMP_CMP_NE, uint32_t(::getpid()), 0};
  return seccomp_rule_add(ctx, refuse, SCMP_SYS(kill), 1, notSelf) == 0 &&
         seccomp_rule_add(ctx, refuse, SCMP_SYS(tgkill), 1, notSelf) == 0;
}

}  // namespace

bool setProcessLimits(int64_t cpuSeconds, int64_t memoryBytes, int64_t fileBytes)
{
  bool ok = limit(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1) && limit(RLIMIT_CORE, 0, 0) &&
            limit(RLIMIT_FSIZE, fileBytes, fileBytes) && limit(RLIMIT_NOFILE, 256, 256);
  if (!kSanitized)
    ok = ok && limit(RLIMIT_AS, memoryBytes + kAddressSpaceSlack, memoryBytes + kAddressSpaceSlack);
  return ok;
}

bool enterSandbox()
{
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
  if (ctx == nullptr)
    return false;
  const bool loaded = addRules(ctx) && seccomp_load(ctx) == 0;
  seccomp_release(ctx);
  return loaded;
}

}  // namespace kvdecoder
