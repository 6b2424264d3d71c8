#pragma once
#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

#include "decoder/StarterThread.h"
#include "decoder/WaitingDecoder.h"

// The decoder program beside this program: the folder of /proc/self/exe + "kosmara-decode".
std::string DecoderProgramBeside();

// Keeps one decoder program started ahead of its job (kosmara-decode --wait): it loads its
// libraries while nobody waits and then waits for the job on a socket, unconfined but holding
// nothing. Each picture is decoded by a process of its own, one job per process (TDecoderJob), so
// that a job that went wrong never touches the next; a job takes the waiting helper and has the
// next one started: at once for a picture kept at its size within a largest side (product
// pictures, which come in series), when the job is over for a photograph, which then decodes on a
// quiet machine. Every helper is started from the pool's one starter thread and ends when it
// ends: a helper, waiting or busy, never outlives the pool, and a job must not outlive its pool.
// The program keeps one pool for its whole run.
class TDecoderPool {
 public:
  // Helpers started as helper --wait.
  explicit TDecoderPool(std::string helper);
  // For tests: the test helper (kosmara-decode-misbehave) at helper, started as helper --wait
  // testAction, misbehaves as testAction says once its filter is installed (see that program).
  TDecoderPool(std::string helper, std::string testAction);
  // Ends the waiting helper and the starter thread.
  ~TDecoderPool();
  TDecoderPool(const TDecoderPool&) = delete;
  TDecoderPool& operator=(const TDecoderPool&) = delete;

  const std::string& Helper() const { return FHelper; }
  // Starts one helper now when none is waiting (the program calls it when it starts, so that the
  // first picture need not wait for the helper to load).
  void StartAhead();
  // The process waiting for the next job, -1 when none (tests).
  pid_t WaitingPid();
  // Ends and reaps the waiting process.
  void StopAhead();

  // For TDecoderJob: the waiting helper when one is still alive, else one started now; throws
  // std::runtime_error with the reason when none can be started.
  TWaitingDecoder Take();
  // One started now (for a job whose waiting helper went as the job was sent); throws as Take.
  TWaitingDecoder StartNow();
  // Starts the next helper now, unless one is waiting.
  void StartNext();
  // Starts the next helper on the starter thread, beside the caller, unless one is waiting then.
  void StartNextBeside();

 private:
  std::vector<std::string> FArguments;
  std::string FHelper;
  std::mutex FLock;          // guards FWaiting
  TWaitingDecoder FWaiting;  // made before the starter and destroyed after it has ended
  TStarterThread FStarter;
};
