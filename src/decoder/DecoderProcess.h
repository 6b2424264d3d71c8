#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "decoder/DecoderReply.h"
#include "image/ImageLoader.h"
#include "platform/core/Files.h"

// A picture decoded by the decoder program (kosmara-decode) in a process of its own: the program
// opens the file and hands the helper only its descriptor; the helper decodes it as LoadImageFile
// does, under a system-call filter and limits of memory and processor time, and returns the
// pixels through shared memory (or hands them on as rows through its reply channel, see
// TDecoderRows). Whatever the helper does, this process gets a picture, the
// helper's refusal, or an EDecoderProcess; nothing else changes.

enum class TDecoderFailure {
  Missing,      // the decoder program is not there or cannot be started
  Crashed,      // it ended without a picture, or handed back something that does not hold
  OutOfMemory,  // it reached its memory limit
  TooLong,      // it reached its processor-time limit or the wall-clock limit
  Cancelled     // it was ended on request
};

class EDecoderProcess : public EImageLoad {
 public:
  EDecoderProcess(TDecoderFailure failure, const std::string& message);
  TDecoderFailure Failure() const { return FFailure; }

 private:
  TDecoderFailure FFailure;
};

struct TDecoderLimits {
  unsigned CpuSeconds = 20;           // processor time of the helper
  unsigned WallMilliseconds = 45000;  // from the start to the reply, counted by the waiting side
  // Address space the helper may use beyond what the picture's declared size needs.
  uint64_t MarginBytes = uint64_t(384) << 20;
};

// The limits of every decoder process started from now on (tests shorten them).
TDecoderLimits& DecoderLimits();

// The decoder program beside this program: the folder of /proc/self/exe + "kosmara-decode".
std::string DecoderProgramBeside();

// Each picture is decoded by a process of its own, one job per process, so that a job that went
// wrong never touches the next. The process is started ahead of its job (kosmara-decode --wait):
// it loads its libraries while nobody waits and then waits for the job on a socket, unconfined
// but holding nothing; a job takes it and starts the next one: at once for a picture kept at its
// size within a largest side (product pictures, which come in series), when the job is over for
// a photograph, which then decodes on a quiet machine. StartDecoderAhead starts one for
// helper now when none is waiting (the program calls it when it starts). Every helper is started
// from one thread that lasts until this program's end, and ends when that thread ends: a helper,
// waiting or busy, never outlives the program.
void StartDecoderAhead(const std::string& helper);
// The process waiting for the next job, -1 when none (tests).
pid_t DecoderWaitingPid();
// Ends and reaps the waiting process (at the program's end it goes by itself).
void StopDecoderAhead();

class TDecoderProcess {
 public:
  // Opens the file at path and hands it to a helper process (the one started ahead when it waits,
  // else one started now), to decode it as LoadImageFile (reduce) or LoadImageFileAsStored with
  // maxSide. testAction (tests only) makes the helper misbehave after its filter
  // is installed: "hang" spins, "stop" stops itself, "open" opens a file, "allocate" allocates without end,
  // "execmem" asks for executable memory (then decodes), "anyside" decodes beyond maxSide, "exif-cap",
  // "exif-over", "icc-cap" and "icc-over" hand back a block as long as its cap or a byte longer.
  // Throws EImageLoad (Unreadable) when the file cannot be opened, EDecoderProcess (Missing) when the helper
  // is no executable file or cannot be started.
  TDecoderProcess(const std::string& helper, const std::string& path, bool reduce,
                  const std::string& testAction = {}, uint32_t maxSide = UINT32_MAX);
  // The same for a job of Rows (see TDecoderRowsHeader): the picture at its stored size is handed
  // on through ReplyFd while the helper decodes it (TDecoderRows reads it). testAction as above,
  // and "cut", "die", "lie", "garbage" and "extra" (see the decoder program). Picture: the file
  // already open for reading, handed to the helper in place of opening path (which then names it),
  // or -1.
  struct TRowsJob {
    int Picture = -1;
  };
  TDecoderProcess(const std::string& helper, const std::string& path, TRowsJob,
                  const std::string& testAction = {});
  // Ends (SIGKILL) and reaps a helper still running (one ended after its reply is reaped beside
  // the caller, see Finish).
  ~TDecoderProcess();
  TDecoderProcess(const TDecoderProcess&) = delete;
  TDecoderProcess& operator=(const TDecoderProcess&) = delete;

  // Becomes readable when the helper has something to say: its reply, or the end of its reply
  // channel; wait on it, then call Finish.
  int ReadyFd() const;
  pid_t Pid() const { return FPid; }
  // The shared memory of the reply (sealed once the whole reply has come).
  int MemoryFd() const { return FMemory.Get(); }
  // Ends the helper at once (SIGKILL) unless its reply is in; Result then throws failure
  // (Cancelled or TooLong).
  void Kill(TDecoderFailure failure);
  // Non-blocking: true once the job is over: its whole reply has come and the shared memory is
  // sealed against the helper's writes (the helper, ending by itself, is then ended and reaped
  // later), or the helper has ended and was reaped. A helper that closed its reply channel half
  // way through is waited for up to a fifth of a second, then killed. For a job of Rows: once the
  // helper has ended and was reaped.
  bool Finish();
  // The picture after Finish gave true (or Kill): the helper's picture, its refusal (EImageLoad),
  // or EDecoderProcess. The pixels (Bitmap and Photo) stay in the helper's shared memory, mapped
  // copy-on-write.
  TLoadedImage Result();
  // Waits (blocking, up to the wall-clock limit; then Kill(TooLong)) and returns Result.
  TLoadedImage Wait();

  // The reading end of the reply channel, for a job of Rows.
  int ReplyFd() const { return FReply.Get(); }
  // When the wall-clock limit runs out, counted from the job's start.
  std::chrono::steady_clock::time_point Deadline() const { return FDeadline; }
  // Waits for the helper's end as Wait does and throws the EDecoderProcess of that end: the
  // failure Result would throw, or Crashed with why when the helper ended with 0 all the same.
  [[noreturn]] void Fail(const std::string& why);
  // Waits for the helper's end as Wait does; nothing when it ended with 0, otherwise throws as
  // Fail does.
  void WaitForCleanEnd();
  // The failure of a helper that handed back something that does not hold, why it does not.
  EDecoderProcess Crashed(const std::string& why) const;

 private:
  // picture: the file already open, or -1 to open FPath.
  void Start(const std::string& helper, TDecoderJob job, const std::string& testAction, int picture = -1);
  // Waits up to the deadline for the helper's end (then Kill(TooLong)).
  void WaitForEnd();
  // Finish by the helper's end: true once it has ended and was reaped (non-blocking with a pidfd).
  bool Reap();
  // Takes what has come on the reply channel of a picture job; true once the channel has ended.
  bool TakeReply();
  // Seals the shared memory against any further change; false when it cannot be (the helper
  // still maps it for writing).
  bool SealMemory();
  // Once the job is over: starts the next helper when this job was to start it at its end, and
  // reaps a helper ended after its reply; both beside the caller.
  void AfterTheJob();
  // Throws the failure of an helper that was killed or did not end with 0.
  void ThrowIfEndedBadly();

  std::string FPath;
  std::string FHelper;
  bool FReduce;
  uint32_t FMaxSide = UINT32_MAX;
  pid_t FPid = -1;
  TFd FPidFd, FReply, FMemory;
  int FStatus = 0;
  double FCpuSeconds = 0;
  bool FReaped = false;
  bool FRows = false;
  std::string FReplyBytes;   // what has come on the reply channel of a picture job
  bool FReplyEnded = false;  // the channel has ended
  bool FReplyReady = false;  // the whole reply has come and the memory is sealed
  bool FStartNextWhenOver = false;
  std::optional<TDecoderFailure> FKilledFor;
  std::chrono::steady_clock::time_point FDeadline;
};
