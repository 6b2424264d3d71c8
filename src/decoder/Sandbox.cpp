/*
 * Confines the calling process with resource limits and a system-call filter. The filter is made
 * in two steps: PrepareSyscallFilter has libseccomp build the rules and keeps the resulting kernel
 * program in a static vector, and InstallSyscallFilter later hands that program to the kernel.
 * Preparing must come first, and cannot be repeated after installing, because the filter does not
 * allow the memfd_create it needs. In builds with AddressSanitizer both report success without
 * doing anything.
 */
#include "decoder/Sandbox.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro of its own, Clang through __has_feature, hence the
// two branches.
#define KOSMARA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOSMARA_SANITIZED 1
#endif
#endif

bool SandboxAvailable() {
#ifdef KOSMARA_SANITIZED
  return false;
#else
  return true;
#endif
}

void LimitResources(unsigned cpuSeconds, uint64_t asBytes) {
  const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds) + 1};
  ::setrlimit(RLIMIT_CPU, &cpu);
  const rlimit core{0, 0};
  ::setrlimit(RLIMIT_CORE, &core);
  if (SandboxAvailable()) LowerAddressSpace(asBytes);
}

void LowerAddressSpace(uint64_t bytes) {
  if (!SandboxAvailable()) return;
  rlimit as{};
  ::getrlimit(RLIMIT_AS, &as);
  const rlim_t value = rlim_t(bytes);
  // A hard limit already below the value stays, since an unprivileged process cannot raise it.
  // Otherwise soft and hard are set alike, which makes the step final.
  if (as.rlim_max != RLIM_INFINITY && as.rlim_max < value) return;
  as.rlim_cur = as.rlim_max = value;
  ::setrlimit(RLIMIT_AS, &as);
}

namespace {

// The prepared filter as the kernel takes it.
std::vector<sock_filter>& Prepared() {
  static std::vector<sock_filter> program;
  return program;
}

// The filter's rules, exported as the kernel's program into program.
bool BuildFilter(int pictureFd, int memoryFd, int replyFd, std::vector<sock_filter>& program) {
  // Calls that no rule below matches fail with EPERM and the process goes on.
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (!ctx) return false;
  bool ok = true;
  // count says how many of the conditions a and b apply; when both are given, both must hold.
  const auto allow = [&](int call, unsigned count = 0, scmp_arg_cmp a = {}, scmp_arg_cmp b = {}) {
    int rc;
    if (count == 0)
      rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0);
    else if (count == 1)
      rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 1, a);
    else
      rc = seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 2, a, b);
    // A call this machine's kernel does not know is simply not there to allow.
    if (rc != 0 && rc != -EDOM && rc != -EFAULT) ok = false;
  };
  // Ends the whole process rather than the calling thread alone.
  const auto kill = [&](int call) {
    const int rc = seccomp_rule_add(ctx, SCMP_ACT_KILL_PROCESS, call, 0);
    if (rc != 0 && rc != -EDOM && rc != -EFAULT) ok = false;
  };

  // The picture: read, at any offset.
  for (int call : {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(preadv), SCMP_SYS(lseek)})
    allow(call, 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(pictureFd)));
  // The reply on the pipe, the pixels in the shared memory.
  allow(SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(replyFd)));
  allow(SCMP_SYS(ftruncate), 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(memoryFd)));
  allow(SCMP_SYS(pwrite64), 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(memoryFd)));
  allow(SCMP_SYS(fstat));
  // The C library may carry out fstat through this call with AT_EMPTY_PATH, so the flag must be
  // set for the call to pass.
  allow(SCMP_SYS(newfstatat), 1, SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
  allow(SCMP_SYS(fcntl));
  allow(SCMP_SYS(close));
  // Memory, never executable.
  allow(SCMP_SYS(mmap), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
  // The mask looks at the PROT_EXEC bit alone: read and write (3 & 4 = 0) passes, read and execute
  // (5 & 4 = 4) matches no rule and gets EPERM.
  allow(SCMP_SYS(mprotect), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
  for (int call : {SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(brk), SCMP_SYS(madvise)}) allow(call);
  // Lowering its own memory limit (only this process; raising is refused by the kernel).
  allow(SCMP_SYS(prlimit64), 1, SCMP_A0(SCMP_CMP_EQ, 0));
  allow(SCMP_SYS(setrlimit));
  allow(SCMP_SYS(getrlimit));
  // Locks, signals to itself (abort), the clock, the end.
  allow(SCMP_SYS(futex));
  allow(SCMP_SYS(rt_sigreturn));
  allow(SCMP_SYS(rt_sigprocmask));
  allow(SCMP_SYS(getpid));
  allow(SCMP_SYS(gettid));
  // The process id becomes a constant of the rule, so a child forked after this point could not
  // signal itself. abort needs this call to raise its signal.
  allow(SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(::getpid())));
  allow(SCMP_SYS(clock_gettime));
  allow(SCMP_SYS(exit));
  allow(SCMP_SYS(exit_group));
  // Files, the network and other programs: the process ends.
  for (int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2), SCMP_SYS(creat),
                   SCMP_SYS(open_by_handle_at), SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect),
                   SCMP_SYS(bind), SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork),
                   SCMP_SYS(clone), SCMP_SYS(clone3), SCMP_SYS(ptrace), SCMP_SYS(kill)})
    kill(call);

  // libseccomp of this release exports to a descriptor only.
  const int exported = ok ? ::memfd_create("kosmara-filter", MFD_CLOEXEC) : -1;
  ok = exported >= 0 && seccomp_export_bpf(ctx, exported) == 0;
  seccomp_release(ctx);
  const off_t bytes = ok ? ::lseek(exported, 0, SEEK_END) : 0;
  // The export must be a whole number of instructions of 8 bytes, so 800 bytes make 100 of them,
  // and no more than the kernel takes in one program.
  ok = ok && bytes > 0 && bytes % off_t(sizeof(sock_filter)) == 0 &&
       bytes / off_t(sizeof(sock_filter)) <= BPF_MAXINSNS;
  if (ok) {
    program.resize(size_t(bytes) / sizeof(sock_filter));
    // Reads from offset 0 explicitly, because the lseek above left the file position at the end.
    ok = ::pread(exported, program.data(), size_t(bytes), 0) == ssize_t(bytes);
  }
  if (exported >= 0) ::close(exported);
  return ok;
}

}  // namespace

bool PrepareSyscallFilter(int pictureFd, int memoryFd, int replyFd) {
  if (!SandboxAvailable()) return true;
  // Cleared first, so that after a failed build InstallSyscallFilter finds nothing and returns
  // false instead of using an older program.
  Prepared().clear();
  std::vector<sock_filter> program;
  if (!BuildFilter(pictureFd, memoryFd, replyFd, program)) return false;
  Prepared() = std::move(program);
  return true;
}

bool InstallSyscallFilter() {
  if (!SandboxAvailable()) return true;
  const std::vector<sock_filter>& program = Prepared();
  if (program.empty()) return false;
  sock_fprog prog{};
  // The cast loses nothing, as BuildFilter caps the count at BPF_MAXINSNS.
  prog.len = static_cast<unsigned short>(program.size());
  prog.filter = const_cast<sock_filter*>(program.data());
  // The order matters: without privileges the kernel accepts a filter only once no_new_privs is
  // set. With flags 0 the filter covers the calling thread and whatever it starts later, not
  // threads already running.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &prog) == 0;
}
