#include "decoder/DecoderProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "decoder/DecoderReply.h"
#include "platform/core/Files.h"

extern char** environ;

namespace {

// fd moved to a number of at least 10 (so that the helper's fixed numbers never meet it), close
// on exec.
TFd Above(TFd fd) {
  if (!fd.Valid() || fd.Get() >= 10) return fd;
  return TFd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 10));
}

// A decoder program started ahead of its job, waiting on Socket. Ended and reaped unless taken.
struct TWaitingDecoder {
  std::string Helper;
  pid_t Pid = -1;
  TFd PidFd, Socket;

  TWaitingDecoder() = default;
  TWaitingDecoder(TWaitingDecoder&& other) noexcept
      : Helper(std::move(other.Helper)),
        Pid(std::exchange(other.Pid, -1)),
        PidFd(std::move(other.PidFd)),
        Socket(std::move(other.Socket)) {}
  TWaitingDecoder& operator=(TWaitingDecoder&& other) noexcept {
    if (this != &other) {
      End();
      Helper = std::move(other.Helper);
      Pid = std::exchange(other.Pid, -1);
      PidFd = std::move(other.PidFd);
      Socket = std::move(other.Socket);
    }
    return *this;
  }
  ~TWaitingDecoder() { End(); }

  void End() {
    if (Pid <= 0) return;
    ::kill(Pid, SIGKILL);
    while (::waitpid(Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    Pid = -1;
  }
  // Still there to take a job: not ended (as far as can be told before the job is sent).
  bool Alive() const {
    if (Pid <= 0) return false;
    if (!PidFd.Valid()) return ::kill(Pid, 0) == 0;
    pollfd p{PidFd.Get(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }
};

// The helper's environment: this one's, with glibc's allocator asked for transparent huge pages
// unless the environment says otherwise: a short-lived process touches all of its decoding
// memory fresh, and with 2 MB pages that takes about half the processor time.
std::vector<std::string> HelperEnvironment() {
  std::vector<std::string> environment;
  std::string tunables = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0)
      tunables = std::strstr(*e, "glibc.malloc.hugetlb=") ? std::string(*e)
                                                          : std::string(*e) + ":glibc.malloc.hugetlb=1";
    else
      environment.emplace_back(*e);
  }
  environment.push_back(tunables);
  return environment;
}

// Starts helper waiting for a job, from the calling thread; throws the reason as errno's text when
// it cannot be started.
TWaitingDecoder SpawnWaiting(const std::string& helper) {
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
    throw std::runtime_error(std::strerror(errno));
  TWaitingDecoder waiting;
  waiting.Helper = helper;
  waiting.Socket = Above(TFd(sockets[0]));
  const TFd theirs = Above(TFd(sockets[1]));
  if (!waiting.Socket.Valid() || !theirs.Valid()) throw std::runtime_error(std::strerror(errno));

  std::vector<std::string> args = {helper, "--wait"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = HelperEnvironment();
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The job's numbers hold nothing of this process until the job's descriptors come.
  for (int fd : {kDecoderPictureFd, kDecoderMemoryFd, kDecoderReplyFd})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, theirs.Get(), kDecoderJobFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kDecoderJobFd + 1);
  const int spawned = posix_spawn(&waiting.Pid, helper.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    waiting.Pid = -1;
    throw std::runtime_error(std::strerror(spawned));
  }
  waiting.PidFd = TFd(int(::syscall(SYS_pidfd_open, waiting.Pid, 0)));
  return waiting;
}

// Hands the job with its three descriptors to waiting; false when it has gone.
bool SendJob(const TWaitingDecoder& waiting, const TDecoderJob& job, const std::string& name,
             const int (&fds)[3]) {
  std::string message(reinterpret_cast<const char*>(&job), sizeof job);
  message += name;
  iovec iov{message.data(), message.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof fds);
  std::memcpy(CMSG_DATA(c), fds, sizeof fds);
  ssize_t n;
  while ((n = ::sendmsg(waiting.Socket.Get(), &msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return n == ssize_t(message.size());
}

std::mutex WaitingLock;
// The one process waiting for the next job.
TWaitingDecoder& Waiting() {
  static TWaitingDecoder waiting;
  return waiting;
}

// The thread every helper is started from. A helper ends when the thread that started it ends
// (PR_SET_PDEATHSIG, so that it never outlives the program), and threads of jobs may end before
// their helpers: this one lasts until the program's end. It also starts the next helper after a
// job, beside the caller: vfork and exec take about a millisecond, which the caller then does not
// wait for.
class TStarterThread {
 public:
  ~TStarterThread() {
    {
      std::lock_guard lock(FLock);
      FStop = true;
    }
    FChanged.notify_all();
    if (FThread.joinable()) FThread.join();
  }
  // work on the thread, not waited for.
  void Post(std::function<void()> work) {
    {
      std::lock_guard lock(FLock);
      if (StartedHere()) {
        FWork.push_back(std::move(work));
        FChanged.notify_all();
        return;
      }
    }
    work();
  }
  // work on the thread, waited for; what it throws is thrown here.
  void Call(const std::function<void()>& work) {
    if (std::this_thread::get_id() == FThreadId.load()) {
      work();
      return;
    }
    std::exception_ptr thrown;
    bool done = false;
    Post([&] {
      try {
        work();
      } catch (...) {
        thrown = std::current_exception();
      }
      std::lock_guard lock(FLock);
      done = true;
      FChanged.notify_all();
    });
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [&] { return done; });
    lock.unlock();
    if (thrown) std::rethrow_exception(thrown);
  }
  // Waits until the work posted so far is done.
  void Join() {
    if (std::this_thread::get_id() == FThreadId.load()) return;
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [&] { return FWork.empty() && !FBusy; });
  }

 private:
  // Starts the thread when it is not running yet; false when it cannot be started (the work is
  // then done by the caller). FLock held.
  bool StartedHere() {
    if (FThread.joinable()) return true;
    try {
      FThread = std::thread([this] { Loop(); });
      FThreadId = FThread.get_id();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }
  void Loop() {
    std::unique_lock lock(FLock);
    for (;;) {
      FChanged.wait(lock, [&] { return FStop || !FWork.empty(); });
      if (FWork.empty()) return;
      std::function<void()> work = std::move(FWork.front());
      FWork.pop_front();
      FBusy = true;
      lock.unlock();
      work();
      lock.lock();
      FBusy = false;
      FChanged.notify_all();
    }
  }

  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::function<void()>> FWork;
  bool FBusy = false, FStop = false;
  std::thread FThread;
  std::atomic<std::thread::id> FThreadId;
};

TStarterThread& Starter() {
  Waiting();  // made first, so that it is destroyed after the thread has ended
  static TStarterThread starter;
  return starter;
}

// Starts helper waiting for a job, from the starter thread; throws as SpawnWaiting.
TWaitingDecoder StartWaiting(const std::string& helper) {
  TWaitingDecoder started;
  Starter().Call([&] { started = SpawnWaiting(helper); });
  return started;
}

void ReapChild(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Reaps pid beside the caller, which does not wait for its exit (it was sent SIGKILL).
void ReapAside(pid_t pid) {
  try {
    std::thread([pid] { ReapChild(pid); }).detach();
  } catch (const std::system_error&) {
    ReapChild(pid);
  }
}

// Not under WaitingLock while starting: the starter thread may be waiting for it.
void StartAheadNow(const std::string& helper) {
  {
    std::lock_guard lock(WaitingLock);
    const TWaitingDecoder& waiting = Waiting();
    if (waiting.Pid > 0 && waiting.Helper == helper && waiting.Alive()) return;
  }
  TWaitingDecoder started;
  try {
    started = StartWaiting(helper);
  } catch (const std::runtime_error&) {
    // The next job starts its own and reports why it cannot.
  }
  std::lock_guard lock(WaitingLock);
  TWaitingDecoder& waiting = Waiting();
  if (waiting.Pid > 0 && waiting.Helper == helper && waiting.Alive()) return;  // started meanwhile
  waiting = std::move(started);
}

// The waiting process for helper when there is one still alive, else one started now.
TWaitingDecoder TakeWaiting(const std::string& helper) {
  Starter().Join();
  {
    std::lock_guard lock(WaitingLock);
    TWaitingDecoder& waiting = Waiting();
    if (waiting.Pid > 0 && waiting.Helper == helper && waiting.Alive()) return std::move(waiting);
    waiting.End();
  }
  return StartWaiting(helper);
}

}  // namespace

void StartDecoderAhead(const std::string& helper) {
  Starter().Join();
  StartAheadNow(helper);
}

pid_t DecoderWaitingPid() {
  Starter().Join();
  std::lock_guard lock(WaitingLock);
  return Waiting().Pid;
}

void StopDecoderAhead() {
  Starter().Join();
  std::lock_guard lock(WaitingLock);
  Waiting().End();
}

EDecoderProcess::EDecoderProcess(TDecoderFailure failure, const std::string& message)
    : EImageLoad(failure == TDecoderFailure::OutOfMemory ? TImageLoadError::OutOfMemory
                                                         : TImageLoadError::DecodeFailed,
                 message),
      FFailure(failure) {}

TDecoderLimits& DecoderLimits() {
  static TDecoderLimits limits;
  return limits;
}

std::string DecoderProgramBeside() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  self.resize(n > 0 ? size_t(n) : 0);
  return self.substr(0, self.rfind('/') + 1) + "kosmara-decode";
}

TDecoderProcess::TDecoderProcess(const std::string& helper, const std::string& path, bool reduce,
                                 const std::string& testAction, uint32_t maxSide)
    : FPath(path), FReduce(reduce) {
  TDecoderJob job;
  job.Reduce = reduce ? 1 : 0;
  job.MaxSide = reduce ? UINT32_MAX : maxSide;
  FMaxSide = job.MaxSide;
  job.KeepPhoto = KeepFullSizePhoto() ? 1 : 0;
  Start(helper, job, testAction);
}

TDecoderProcess::TDecoderProcess(const std::string& helper, const std::string& path, TRowsJob rows,
                                 const std::string& testAction)
    : FPath(path), FReduce(false), FRows(true) {
  TDecoderJob job;
  job.Reduce = 0;
  job.Rows = 1;
  Start(helper, job, testAction, rows.Picture);
}

void TDecoderProcess::Start(const std::string& helper, TDecoderJob job, const std::string& testAction,
                            int picture) {
  const std::string& path = FPath;
  const auto missing = [&](const std::string& reason) {
    return EDecoderProcess(TDecoderFailure::Missing, "The picture decoder " + QuotedPath(helper) +
                                                         " cannot be started: " + reason + ".");
  };
  struct stat st;
  if (::stat(helper.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(helper.c_str(), X_OK) != 0)
    throw missing("it is missing or not a program");

  // The file is opened here, as LoadImageFile opens it; the helper gets the descriptor only.
  TFd opened;
  if (picture < 0) {
    opened = OpenPictureFile(path);
    picture = opened.Get();
  }
  FMemory = TFd(::memfd_create("kosmara-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  // The reply channel: a stream socket, which carries rows faster than a pipe.
  int replyFds[2];
  if (!FMemory.Valid() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, replyFds) != 0)
    throw missing(std::strerror(errno));
  FReply = TFd(replyFds[0]);
  const TFd replyWrite(replyFds[1]);
  ::shutdown(FReply.Get(), SHUT_WR);

  const TDecoderLimits& limits = DecoderLimits();
  job.CpuSeconds = limits.CpuSeconds;
  job.MemoryCeiling = ImageMemoryCeiling();
  job.MarginBytes = limits.MarginBytes;
  std::strncpy(job.TestAction, testAction.c_str(), kDecoderTestActionMax - 1);
  const std::string name = path.substr(0, kDecoderNameMax);
  job.NameBytes = uint32_t(name.size());
  const int fds[3] = {picture, FMemory.Get(), replyWrite.Get()};

  TWaitingDecoder taken;
  try {
    taken = TakeWaiting(helper);
    // Pictures kept at their size within a largest side (product pictures) come in series: the
    // next helper is started before this job runs (while the other processor is still free the
    // start is quick) and readies itself while this one decodes. A photograph comes alone and
    // decodes on a quiet machine: the next helper starts when its job is over.
    if (job.Reduce == 0 && job.Rows == 0)
      StartAheadNow(helper);
    else
      FStartNextWhenOver = true;
    // One that ended while waiting cannot take the job: one started now does.
    if (!SendJob(taken, job, name, fds)) {
      taken = StartWaiting(helper);
      if (!SendJob(taken, job, name, fds)) throw std::runtime_error(std::strerror(errno));
    }
  } catch (const std::runtime_error& e) {
    throw missing(e.what());
  }
  FPid = std::exchange(taken.Pid, -1);
  FPidFd = std::move(taken.PidFd);
  FHelper = helper;
  FDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.WallMilliseconds);
}

void TDecoderProcess::AfterTheJob() {
  const bool startNext = std::exchange(FStartNextWhenOver, false);
  // Ended after its reply: nothing waits for it to go.
  const pid_t reap = FReplyReady && !FReaped ? FPid : -1;
  if (reap > 0) {
    FReaped = true;
    ReapAside(reap);
  }
  if (startNext) Starter().Post([helper = FHelper] { StartAheadNow(helper); });
}

TDecoderProcess::~TDecoderProcess() {
  if (FPid > 0 && !FReaped) {
    ::kill(FPid, SIGKILL);
    ReapChild(FPid);
    FReaped = true;
  }
  AfterTheJob();
}

int TDecoderProcess::ReadyFd() const {
  if (FRows && FPidFd.Valid()) return FPidFd.Get();
  return FReply.Get();
}

void TDecoderProcess::Kill(TDecoderFailure failure) {
  if (FReaped || FReplyReady) return;
  FKilledFor = failure;
  ::kill(FPid, SIGKILL);
  int status = 0;
  while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
  }
  FStatus = status;
  FReaped = true;
  AfterTheJob();
}

bool TDecoderProcess::TakeReply() {
  char buffer[sizeof(TDecoderReply) + 1];
  for (;;) {
    const ssize_t n = ::recv(FReply.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (n <= 0) return FReplyEnded = true;
    FReplyBytes.append(buffer, size_t(n));
    // More than a reply is wrong whatever comes after it.
    if (FReplyBytes.size() > sizeof(TDecoderReply)) return FReplyEnded = true;
  }
}

bool TDecoderProcess::SealMemory() {
  return ::fcntl(FMemory.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

bool TDecoderProcess::Finish() {
  if (FReaped || FReplyReady) return true;
  if (FRows) {
    if (!Reap()) return false;
    AfterTheJob();
    return true;
  }
  if (!TakeReply()) return false;
  // The helper ends its reply channel after the reply and then exits. Once the memory is sealed
  // nothing it still does can change the picture: its exit is not waited for.
  if (FReplyBytes.size() == sizeof(TDecoderReply) && SealMemory()) {
    ::kill(FPid, SIGKILL);
    FReplyReady = true;
    AfterTheJob();
    return true;
  }
  // Too little or too much: its end tells what went wrong. A helper that goes on after closing its
  // channel is not waited for long.
  if (FPidFd.Valid()) {
    pollfd p{FPidFd.Get(), POLLIN, 0};
    while (::poll(&p, 1, 200) < 0 && errno == EINTR) {
    }
  }
  if (!Reap()) Kill(TDecoderFailure::Crashed);
  AfterTheJob();
  return true;
}

bool TDecoderProcess::Reap() {
  if (FReaped) return true;
  if (!FPidFd.Valid()) {
    // Without a pidfd, the reply or the channel's end tells that the helper is ending: then it is
    // waited for.
    pollfd p{FReply.Get(), POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || p.revents == 0) return false;
  }
  int status = 0;
  struct rusage usage {};
  const int options = FPidFd.Valid() ? WNOHANG : 0;
  pid_t got;
  while ((got = ::wait4(FPid, &status, options, &usage)) < 0 && errno == EINTR) {
  }
  if (got == 0) return false;
  FStatus = got == FPid ? status : 0;
  FCpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  FReaped = true;
  return true;
}

EDecoderProcess TDecoderProcess::Crashed(const std::string& why) const {
  return EDecoderProcess(TDecoderFailure::Crashed,
                         "The file " + QuotedPath(FPath) + " could not be decoded: " + why + ".");
}

void TDecoderProcess::ThrowIfEndedBadly() {
  const std::string file = "The file " + QuotedPath(FPath);
  if (FKilledFor == TDecoderFailure::Crashed) throw Crashed("the decoder's reply is incomplete");
  if (FKilledFor == TDecoderFailure::Cancelled)
    throw EDecoderProcess(TDecoderFailure::Cancelled,
                          "Opening the file " + QuotedPath(FPath) + " was cancelled.");
  if (FKilledFor == TDecoderFailure::TooLong)
    throw EDecoderProcess(TDecoderFailure::TooLong, file + " took too long to decode.");
  if (WIFSIGNALED(FStatus)) {
    const int sig = WTERMSIG(FStatus);
    if (sig == SIGXCPU || (sig == SIGKILL && FCpuSeconds >= DecoderLimits().CpuSeconds))
      throw EDecoderProcess(TDecoderFailure::TooLong, file + " took too long to decode.");
    throw Crashed(std::string("the decoder ended with the signal ") + strsignal(sig));
  }
  if (!WIFEXITED(FStatus)) throw Crashed("the decoder ended without a picture");
  if (WEXITSTATUS(FStatus) == kDecoderExitOutOfMemory)
    throw EDecoderProcess(TDecoderFailure::OutOfMemory, file + " takes more memory than allowed to decode.");
  if (WEXITSTATUS(FStatus) != 0)
    throw Crashed("the decoder ended with the code " + std::to_string(WEXITSTATUS(FStatus)));
}

void TDecoderProcess::Fail(const std::string& why) {
  WaitForEnd();
  ThrowIfEndedBadly();
  throw Crashed(why);
}

void TDecoderProcess::WaitForCleanEnd() {
  WaitForEnd();
  ThrowIfEndedBadly();
}

TLoadedImage TDecoderProcess::Result() {
  const std::string file = "The file " + QuotedPath(FPath);
  ThrowIfEndedBadly();

  // The memory is sealed or the helper has ended: the picture cannot change any more.
  TDecoderReply reply;
  if (FReplyBytes.size() != sizeof reply) throw Crashed("the decoder's reply is incomplete");
  std::memcpy(&reply, FReplyBytes.data(), sizeof reply);
  struct stat st;
  if (::fstat(FMemory.Get(), &st) != 0) throw Crashed("the decoder's memory cannot be read");
  const uint64_t memoryBytes = uint64_t(st.st_size);
  void* mapped = nullptr;
  if (memoryBytes > 0) {
    mapped = ::mmap(nullptr, size_t(memoryBytes), PROT_READ, MAP_SHARED, FMemory.Get(), 0);
    if (mapped == MAP_FAILED) throw Crashed("the decoder's memory cannot be mapped");
  }
  // The pixels are taken over where they lie: each bitmap maps its part of the memory on its own,
  // copy-on-write (sealed memory is never mapped writable and shared), the working pixels brought
  // in at once: mapped for reading, so that bringing them in copies nothing.
  const int memoryFd = FMemory.Get();
  const TReplyPixels adopt = [memoryFd](uint64_t offset, size_t count) {
    const size_t bytes = std::max<size_t>(count, 1) * sizeof(TColor32);
    const int populate = bytes <= (size_t(16) << 20) ? MAP_POPULATE : 0;  // the full-size picture: when used
    void* pixels = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | populate, memoryFd, off_t(offset));
    if (pixels == MAP_FAILED) throw std::bad_alloc();
    if (::mprotect(pixels, bytes, PROT_READ | PROT_WRITE) != 0) {
      ::munmap(pixels, bytes);
      throw std::bad_alloc();
    }
    return TBitmap32Storage::Adopt(static_cast<TColor32*>(pixels), count,
                                   [pixels, bytes] { ::munmap(pixels, bytes); });
  };
  std::optional<TDecodedReply> decoded;
  try {
    decoded =
        ReadDecoderReply(reply, static_cast<const uint8_t*>(mapped), memoryBytes, FReduce, FMaxSide, adopt);
  } catch (const std::bad_alloc&) {
    if (mapped) ::munmap(mapped, size_t(memoryBytes));
    throw EDecoderProcess(TDecoderFailure::OutOfMemory, file + " takes more memory than allowed to decode.");
  } catch (...) {
    if (mapped) ::munmap(mapped, size_t(memoryBytes));
    throw;
  }
  if (mapped) ::munmap(mapped, size_t(memoryBytes));
  if (!decoded) throw Crashed("the decoder's reply does not hold");
  if (decoded->Refusal) throw *decoded->Refusal;
  return std::move(*decoded->Image);
}

void TDecoderProcess::WaitForEnd() {
  while (!Finish()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(FDeadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) {
      Kill(TDecoderFailure::TooLong);
      break;
    }
    pollfd p{ReadyFd(), POLLIN, 0};
    ::poll(&p, 1, int(left));
  }
}

TLoadedImage TDecoderProcess::Wait() {
  WaitForEnd();
  return Result();
}
