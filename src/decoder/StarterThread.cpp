/*
 * Runs posted work in order on one thread, which the first Post or Call starts. Call is a Post
 * that waits for its own item and carries its exception back. FLock guards the queue and both
 * flags, and one condition variable tells of new work, finished work and stopping.
 */
#include "decoder/StarterThread.h"

#include <exception>
#include <system_error>
#include <utility>

TStarterThread::~TStarterThread() {
  {
    std::lock_guard lock(FLock);
    FStop = true;
  }
  FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TStarterThread::Post(std::function<void()> work) {
  {
    std::lock_guard lock(FLock);
    if (StartedHere()) {
      FWork.push_back(std::move(work));
      FChanged.notify_all();
      return;
    }
  }
  // FLock is free again here, because the work may take it itself, as the wrapper made by Call
  // does.
  work();
}

void TStarterThread::Call(const std::function<void()>& work) {
  // Waiting here for the thread's own queue would never end.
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

void TStarterThread::Join() {
  if (std::this_thread::get_id() == FThreadId.load()) return;
  std::unique_lock lock(FLock);
  FChanged.wait(lock, [&] { return FWork.empty() && !FBusy; });
}

bool TStarterThread::StartedHere() {
  if (FThread.joinable()) return true;
  try {
    FThread = std::thread([this] { Loop(); });
    FThreadId = FThread.get_id();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void TStarterThread::Loop() {
  std::unique_lock lock(FLock);
  for (;;) {
    FChanged.wait(lock, [&] { return FStop || !FWork.empty(); });
    // Stopping counts only once the queue is empty, so posted work is still done.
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
