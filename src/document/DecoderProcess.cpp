/*
 * Decodes one picture file in a helper process and turns whatever becomes of that process into an
 * image or an exception. The constructor opens the file, makes the shared memory and the reply
 * pipe, and spawns the helper with these at fixed descriptor numbers. Finish asks without a long
 * wait whether the helper has ended, Kill ends it for a given reason, and both record its status
 * and set FReaped. Result reads that record first and looks at the pipe and the memory only after
 * a clean exit. Wait joins these steps under a time limit.
 */
#include "document/DecoderProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "document/DecoderReply.h"

extern char** environ;

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// fd moved to a number of at least 10 (so that the helper's fixed numbers never meet it), close
// on exec.
TFd Above(TFd fd) {
  if (!fd.Valid() || fd.Get() >= 10) return fd;
  return TFd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 10));
}

}  // namespace

// Callers that know only EImageLoad see either OutOfMemory or DecodeFailed; the exact cause, such
// as Cancelled or TooLong, stays in FFailure.
EDecoderProcess::EDecoderProcess(TDecoderFailure failure, const std::string& message)
    : EImageLoad(failure == TDecoderFailure::OutOfMemory ? TImageLoadError::OutOfMemory
                                                         : TImageLoadError::DecodeFailed,
                 message),
      FFailure(failure) {}

// One set of limits for the whole process, handed out by reference: a change affects helpers
// started later, and also Wait and Result of one already running.
TDecoderLimits& DecoderLimits() {
  static TDecoderLimits limits;
  return limits;
}

std::string DecoderProgramBeside() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  // readlink does not end its text with a zero, so the length comes from its result. From
  // /usr/bin/app the part up to the last slash, /usr/bin/, is kept; if the link cannot be read,
  // the bare program name is left.
  self.resize(n > 0 ? size_t(n) : 0);
  return self.substr(0, self.rfind('/') + 1) + "kosmara-decode";
}

TDecoderProcess::TDecoderProcess(const std::string& helper, const std::string& path, bool reduce,
                                 const std::string& testAction, uint32_t maxSide)
    : FPath(path), FReduce(reduce) {
  const auto missing = [&](const std::string& reason) {
    return EDecoderProcess(TDecoderFailure::Missing,
                           "The picture decoder " + Quoted(helper) + " cannot be started: " + reason + ".");
  };
  struct stat st;
  if (::stat(helper.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(helper.c_str(), X_OK) != 0)
    throw missing("it is missing or not a program");

  // The file is opened here, as LoadImageFile opens it; the helper gets the descriptor only.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    throw EImageLoad(TImageLoadError::Unreadable,
                     "The file " + Quoted(path) + " cannot be read: it is not a regular file.");
  // A path for which stat failed also comes here, so that the open reports the error.
  TFd picture = OpenForReading(path);
  if (!picture.Valid()) {
    // Saved at once, since building the message may change errno.
    const int error = errno;
    throw EImageLoad(TImageLoadError::Unreadable,
                     "The file " + Quoted(path) + " cannot be read: " + std::strerror(error) + ".", 0, 0,
                     error);
  }
  picture = Above(std::move(picture));
  FMemory = Above(TFd(::memfd_create("kosmara-picture", MFD_CLOEXEC)));
  int pipeFds[2];
  if (!picture.Valid() || !FMemory.Valid() || ::pipe2(pipeFds, O_CLOEXEC) != 0)
    throw missing(std::strerror(errno));
  FReply = Above(TFd(pipeFds[0]));
  // The write end belongs to this constructor alone, so once it returns only the helper's side
  // holds the pipe open. Result depends on that to find the pipe's end.
  TFd replyWrite = Above(TFd(pipeFds[1]));

  const TDecoderLimits& limits = DecoderLimits();
  // The arguments go by position, with the test action last. maxSide counts only for a stored
  // picture; a reduced one passes UINT32_MAX instead.
  std::vector<std::string> args = {helper,
                                   "--decode",
                                   path,
                                   reduce ? "working" : "stored",
                                   std::to_string(ImageMemoryCeiling()),
                                   std::to_string(limits.CpuSeconds),
                                   std::to_string(limits.MarginBytes),
                                   std::to_string(reduce ? UINT32_MAX : maxSide)};
  if (!testAction.empty()) args.push_back(testAction);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The copies at the fixed numbers lose close-on-exec and reach the helper.
  posix_spawn_file_actions_adddup2(&actions, picture.Get(), kDecoderPictureFd);
  posix_spawn_file_actions_adddup2(&actions, FMemory.Get(), kDecoderMemoryFd);
  posix_spawn_file_actions_adddup2(&actions, replyWrite.Get(), kDecoderReplyFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kDecoderReplyFd + 1);
  // The helper's environment is this one's, with glibc's allocator asked for transparent huge
  // pages: a short-lived process touches all of its decoding memory fresh, and with 2 MB pages
  // that takes about half the processor time.
  std::vector<std::string> environment;
  std::string tunables = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0)
      tunables = std::string(*e) + ":glibc.malloc.hugetlb=1";
    else
      environment.emplace_back(*e);
  }
  environment.push_back(tunables);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int spawned = posix_spawn(&FPid, helper.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    FPid = -1;
    throw missing(std::strerror(spawned));
  }
  // When this fails, FPidFd stays invalid, and ReadyFd and Finish go by the reply pipe instead.
  FPidFd = TFd(int(::syscall(SYS_pidfd_open, FPid, 0)));
}

TDecoderProcess::~TDecoderProcess() {
  // A reaped child's number may already belong to another process, so it must not be signalled
  // again.
  if (FPid > 0 && !FReaped) {
    ::kill(FPid, SIGKILL);
    while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

// A descriptor to poll before asking Finish again: the pidfd is readable at the helper's end, the
// pipe at its reply or when its last writer closes.
int TDecoderProcess::ReadyFd() const { return FPidFd.Valid() ? FPidFd.Get() : FReply.Get(); }

void TDecoderProcess::Kill(TDecoderFailure failure) {
  // A helper that ended first keeps its own outcome: FKilledFor stays unset and Result judges the
  // recorded status.
  if (FReaped) return;
  // Result looks at this reason before the status, which would otherwise show just a SIGKILL and
  // read as a crash.
  FKilledFor = failure;
  ::kill(FPid, SIGKILL);
  int status = 0;
  while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
  }
  FStatus = status;
  FReaped = true;
}

bool TDecoderProcess::Finish() {
  if (FReaped) return true;
  if (!FPidFd.Valid()) {
    // Without a pidfd, the reply or the pipe's end tells that the helper is ending: then it is
    // waited for.
    pollfd p{FReply.Get(), POLLIN, 0};
    // A pipe closed without a reply sets POLLHUP rather than POLLIN, so any event counts.
    if (::poll(&p, 1, 0) <= 0 || p.revents == 0) return false;
  }
  int status = 0;
  struct rusage usage {};
  // With a pidfd this only asks, and 0 below means still running; without one the wait blocks
  // until the helper has gone.
  const int options = FPidFd.Valid() ? WNOHANG : 0;
  pid_t got;
  // wait4 rather than waitpid, because Result needs the processor time of this one child.
  while ((got = ::wait4(FPid, &status, options, &usage)) < 0 && errno == EINTR) {
  }
  if (got == 0) return false;
  // If the wait itself fails, the status is taken as exit code 0 and the checks on the reply
  // decide.
  FStatus = got == FPid ? status : 0;
  // Seconds and microseconds of user and system time together: 1.5 s and 2.25 s give 3.75.
  FCpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  FReaped = true;
  return true;
}

// Needs a helper already reaped by Finish or Kill. It empties the pipe, so a picture can be
// fetched once only.
TLoadedImage TDecoderProcess::Result() {
  const std::string file = "The file " + Quoted(FPath);
  const auto crashed = [&](const std::string& why) {
    return EDecoderProcess(TDecoderFailure::Crashed, file + " could not be decoded: " + why + ".");
  };
  if (FKilledFor == TDecoderFailure::Cancelled)
    throw EDecoderProcess(TDecoderFailure::Cancelled,
                          "Opening the file " + Quoted(FPath) + " was cancelled.");
  if (FKilledFor == TDecoderFailure::TooLong)
    throw EDecoderProcess(TDecoderFailure::TooLong, file + " took too long to decode.");
  if (WIFSIGNALED(FStatus)) {
    const int sig = WTERMSIG(FStatus);
    // A process that passes its hard processor limit gets SIGKILL, the same signal as from
    // elsewhere, so the time used decides. With a limit of 10 s, a SIGKILL after 10.2 s is TooLong
    // and one after 3 s is a crash.
    if (sig == SIGXCPU || (sig == SIGKILL && FCpuSeconds >= DecoderLimits().CpuSeconds))
      throw EDecoderProcess(TDecoderFailure::TooLong, file + " took too long to decode.");
    throw crashed(std::string("the decoder ended with the signal ") + strsignal(sig));
  }
  if (!WIFEXITED(FStatus)) throw crashed("the decoder ended without a picture");
  // This code has to be told apart before the test for any other nonzero code, which reports a
  // crash.
  if (WEXITSTATUS(FStatus) == kDecoderExitOutOfMemory)
    throw EDecoderProcess(TDecoderFailure::OutOfMemory, file + " takes more memory than allowed to decode.");
  if (WEXITSTATUS(FStatus) != 0)
    throw crashed("the decoder ended with the code " + std::to_string(WEXITSTATUS(FStatus)));

  // The helper has ended: what it left in the pipe and the memory cannot change any more.
  TDecoderReply reply;
  char extra;
  const ssize_t n = ::read(FReply.Get(), &reply, sizeof reply);
  // The pipe must hold exactly one reply: a short read is refused, and so is a single byte after
  // it, as the second read must return 0.
  if (n != ssize_t(sizeof reply) || ::read(FReply.Get(), &extra, 1) != 0)
    throw crashed("the decoder's reply is incomplete");
  struct stat st;
  if (::fstat(FMemory.Get(), &st) != 0) throw crashed("the decoder's memory cannot be read");
  const uint64_t memoryBytes = uint64_t(st.st_size);
  void* mapped = nullptr;
  // mmap refuses a length of zero, so empty memory is passed on as a null pointer with size 0.
  if (memoryBytes > 0) {
    mapped = ::mmap(nullptr, size_t(memoryBytes), PROT_READ, MAP_SHARED, FMemory.Get(), 0);
    if (mapped == MAP_FAILED) throw crashed("the decoder's memory cannot be mapped");
  }
  std::optional<TDecodedReply> decoded;
  try {
    decoded = ReadDecoderReply(reply, static_cast<const uint8_t*>(mapped), memoryBytes, FReduce);
  } catch (...) {
    if (mapped) ::munmap(mapped, size_t(memoryBytes));
    throw;
  }
  // The mapping goes before the result is used, so what ReadDecoderReply returns must own its
  // data.
  if (mapped) ::munmap(mapped, size_t(memoryBytes));
  // No value means a reply that contradicts itself or the memory; a refusal is the helper's own
  // answer about the file and is thrown as such.
  if (!decoded) throw crashed("the decoder's reply does not hold");
  if (decoded->Refusal) throw *decoded->Refusal;
  return std::move(*decoded->Image);
}

TLoadedImage TDecoderProcess::Wait() {
  using TClock = std::chrono::steady_clock;
  // The steady clock keeps the limit unaffected by changes to the system time.
  const auto deadline = TClock::now() + std::chrono::milliseconds(DecoderLimits().WallMilliseconds);
  while (!Finish()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    // The rest is cut to whole milliseconds, so 0.6 ms left already counts as 0.
    if (left <= 0) {
      Kill(TDecoderFailure::TooLong);
      break;
    }
    // The poll's result is not needed: after an event, a timeout or a signal, the loop asks Finish
    // again and works out the time left afresh.
    pollfd p{ReadyFd(), POLLIN, 0};
    ::poll(&p, 1, int(left));
  }
  // The helper is reaped on both ways out of the loop; after a Kill this throws the TooLong error.
  return Result();
}
