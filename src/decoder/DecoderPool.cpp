/*
 * Gives each job a helper process started beforehand, or a fresh one when that has ended. Starts
 * run through FStarter, while FLock is held just to check, swap or end FWaiting. Callers join the
 * starter before locking, because a StartNext queued there needs the same lock.
 */
#include "decoder/DecoderPool.h"

#include <unistd.h>

#include <stdexcept>
#include <utility>

std::string DecoderProgramBeside() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  self.resize(n > 0 ? size_t(n) : 0);
  // "/opt/k/kosmara" gives "/opt/k/kosmara-decode"; if readlink fails, npos + 1 wraps to 0 and the
  // bare name remains.
  return self.substr(0, self.rfind('/') + 1) + "kosmara-decode";
}

TDecoderPool::TDecoderPool(std::string helper) : FHelper(std::move(helper)) {}

TDecoderPool::TDecoderPool(std::string helper, std::string testAction)
    : FArguments{std::move(testAction)}, FHelper(std::move(helper)) {}

TDecoderPool::~TDecoderPool() {
  FStarter.Join();
  std::lock_guard lock(FLock);
  FWaiting.End();
}

TWaitingDecoder TDecoderPool::StartNow() {
  TWaitingDecoder started;
  FStarter.Call([&] { started = TWaitingDecoder(FHelper, FArguments); });
  return started;
}

// Not under FLock while starting: the starter thread may be waiting for it.
void TDecoderPool::StartNext() {
  {
    std::lock_guard lock(FLock);
    if (FWaiting.Alive()) return;
  }
  TWaitingDecoder started;
  try {
    started = StartNow();
  } catch (const std::runtime_error&) {
    // The next job starts its own and reports why it cannot.
  }
  std::lock_guard lock(FLock);
  if (FWaiting.Alive()) return;  // started meanwhile
  FWaiting = std::move(started);
}

void TDecoderPool::StartNextBeside() {
  FStarter.Post([this] { StartNext(); });
}

void TDecoderPool::StartAhead() {
  FStarter.Join();
  StartNext();
}

pid_t TDecoderPool::WaitingPid() {
  FStarter.Join();
  std::lock_guard lock(FLock);
  return FWaiting.Pid();
}

void TDecoderPool::StopAhead() {
  FStarter.Join();
  std::lock_guard lock(FLock);
  FWaiting.End();
}

TWaitingDecoder TDecoderPool::Take() {
  // A start already under way is finished first, so the job takes that helper instead of starting
  // a second.
  FStarter.Join();
  {
    std::lock_guard lock(FLock);
    if (FWaiting.Alive()) return std::move(FWaiting);
    // One that ended while waiting still has to be reaped.
    FWaiting.End();
  }
  return StartNow();
}
