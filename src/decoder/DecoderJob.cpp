#include "decoder/DecoderJob.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace {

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

}  // namespace

TDecoderLimits& DecoderLimits() {
  static TDecoderLimits limits;
  return limits;
}

TDecoderJob::TDecoderJob(TDecoderPool& pool, const std::string& path, TPicture picture)
    : FPool(pool), FPath(path), FReduce(picture.Reduce) {
  TDecoderRequest request;
  request.Kind = uint32_t(TDecoderJobKind::Picture);
  request.Reduce = picture.Reduce ? 1 : 0;
  request.MaxSide = picture.Reduce ? UINT32_MAX : picture.MaxSide;
  FMaxSide = request.MaxSide;
  request.KeepPhoto = picture.KeepPhoto ? 1 : 0;
  Start(request);
}

TDecoderJob::TDecoderJob(TDecoderPool& pool, const std::string& path, TRows rows)
    : FPool(pool), FPath(path), FReduce(false), FRows(true) {
  TDecoderRequest request;
  request.Kind = uint32_t(TDecoderJobKind::Rows);
  request.Reduce = 0;
  Start(request, rows.Picture);
}

void TDecoderJob::Start(TDecoderRequest request, int picture) {
  const std::string& helper = FPool.Helper();
  const std::string& path = FPath;
  const auto missing = [&](const std::string& reason) {
    return EDecoderProcess(
        TDecoderFailure::Missing,
        "The picture decoder " + QuotedPath(helper) + " cannot be started: " + reason + ".", helper);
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
  // The reply channel: a stream socket, which carries rows faster than a pipe.
  int replyFds[2];
  if (!FMemory.Valid() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, replyFds) != 0)
    throw missing(std::strerror(errno));
  FReply = TFd(replyFds[0]);
  const TFd replyWrite(replyFds[1]);
  ::shutdown(FReply.Get(), SHUT_WR);

  const TDecoderLimits& limits = DecoderLimits();
  request.CpuSeconds = limits.CpuSeconds;
  request.MemoryCeiling = ImageMemoryCeiling();
  request.MarginBytes = limits.MarginBytes;
  const std::string name = path.substr(0, kDecoderNameMax);
  request.NameBytes = uint32_t(name.size());
  const int fds[3] = {picture, FMemory.Fd(), replyWrite.Get()};

  TWaitingDecoder taken;
  try {
    taken = FPool.Take();
    // Pictures kept at their size within a largest side (product pictures) come in series: the
    // next helper is started before this job runs (while the other processor is still free the
    // start is quick) and readies itself while this one decodes. A photograph comes alone and
    // decodes on a quiet machine: the next helper starts when its job is over.
    if (request.Reduce == 0 && request.Kind == uint32_t(TDecoderJobKind::Picture))
      FPool.StartNext();
    else
      FStartNextWhenOver = true;
    // One that ended while waiting cannot take the job: one started now does.
    if (!taken.Send(request, name, fds)) {
      taken = FPool.StartNow();
      if (!taken.Send(request, name, fds)) throw std::runtime_error(std::strerror(errno));
    }
  } catch (const std::runtime_error& e) {
    throw missing(e.what());
  }
  FPid = taken.Release(FPidFd);
  FDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.WallMilliseconds);
}

void TDecoderJob::AfterTheJob() {
  const bool startNext = std::exchange(FStartNextWhenOver, false);
  // Ended after its reply: nothing waits for it to go.
  const pid_t reap = FReplyReady && !FReaped ? FPid : -1;
  if (reap > 0) {
    FReaped = true;
    ReapAside(reap);
  }
  if (startNext) FPool.StartNextBeside();
}

TDecoderJob::~TDecoderJob() {
  if (FPid > 0 && !FReaped) {
    ::kill(FPid, SIGKILL);
    ReapChild(FPid);
    FReaped = true;
  }
  AfterTheJob();
}

int TDecoderJob::ReadyFd() const {
  if (FRows && FPidFd.Valid()) return FPidFd.Get();
  return FReply.Get();
}

void TDecoderJob::Kill(TDecoderFailure failure) {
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

bool TDecoderJob::TakeReply() {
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

bool TDecoderJob::Finish() {
  if (FReaped || FReplyReady) return true;
  if (FRows) {
    if (!Reap()) return false;
    AfterTheJob();
    return true;
  }
  if (!TakeReply()) return false;
  // The helper ends its reply channel after the reply and then exits. Once the memory is sealed
  // nothing it still does can change the picture: its exit is not waited for.
  if (FReplyBytes.size() == sizeof(TDecoderReply) && FMemory.Seal()) {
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

bool TDecoderJob::Reap() {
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

EDecoderProcess TDecoderJob::Crashed(const std::string& why) const {
  return EDecoderProcess(TDecoderFailure::Crashed,
                         "The file " + QuotedPath(FPath) + " could not be decoded: " + why + ".");
}

void TDecoderJob::ThrowIfEndedBadly() {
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

void TDecoderJob::Fail(const std::string& why) {
  WaitForEnd();
  ThrowIfEndedBadly();
  throw Crashed(why);
}

void TDecoderJob::WaitForCleanEnd() {
  WaitForEnd();
  ThrowIfEndedBadly();
}

TLoadedImage TDecoderJob::Result() {
  const std::string file = "The file " + QuotedPath(FPath);
  ThrowIfEndedBadly();

  // The memory is sealed or the helper has ended: the picture cannot change any more.
  TDecoderReply reply;
  if (FReplyBytes.size() != sizeof reply) throw Crashed("the decoder's reply is incomplete");
  std::memcpy(&reply, FReplyBytes.data(), sizeof reply);
  uint64_t memoryBytes = 0;
  if (!FMemory.Size(memoryBytes)) throw Crashed("the decoder's memory cannot be read");
  void* mapped = nullptr;
  if (memoryBytes > 0) {
    mapped = ::mmap(nullptr, size_t(memoryBytes), PROT_READ, MAP_SHARED, FMemory.Fd(), 0);
    if (mapped == MAP_FAILED) throw Crashed("the decoder's memory cannot be mapped");
  }
  // The pixels are taken over where they lie: each bitmap maps its part of the memory on its own.
  const TReplyPixels adopt = FMemory.Pixels();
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

void TDecoderJob::WaitForEnd() {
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

TLoadedImage TDecoderJob::Wait() {
  WaitForEnd();
  return Result();
}
