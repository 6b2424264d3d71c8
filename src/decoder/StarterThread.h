#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The thread decoder helpers are started from. A helper ends when the thread that started it ends
// (PR_SET_PDEATHSIG, so that it never outlives the program), and threads of jobs may end before
// their helpers: this one lasts as long as its owner (the pool). It also starts the next helper
// after a job, beside the caller: vfork and exec take about a millisecond, which the caller then
// does not wait for. Started at the first work; its destructor does the work posted so far and
// ends it.
class TStarterThread {
 public:
  TStarterThread() = default;
  ~TStarterThread();
  TStarterThread(const TStarterThread&) = delete;
  TStarterThread& operator=(const TStarterThread&) = delete;

  // work on the thread, not waited for (done by the caller when the thread cannot be started).
  void Post(std::function<void()> work);
  // work on the thread, waited for; what it throws is thrown here.
  void Call(const std::function<void()>& work);
  // Waits until the work posted so far is done.
  void Join();

 private:
  // Starts the thread when it is not running yet; false when it cannot be started. FLock held.
  bool StartedHere();
  void Loop();

  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::function<void()>> FWork;
  bool FBusy = false, FStop = false;
  std::thread FThread;
  std::atomic<std::thread::id> FThreadId;
};
