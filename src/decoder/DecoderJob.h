#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "decoder/DecoderFailure.h"
#include "decoder/DecoderPool.h"
#include "decoder/DecoderProtocol.h"
#include "decoder/SealedMemory.h"
#include "image/ImageLoader.h"
#include "platform/core/Files.h"

// One picture decoded by the decoder program (kosmara-decode) in a process of its own: the
// program opens the file and hands the helper only its descriptor; the helper decodes it as
// LoadImageFile does, under a system-call filter and limits of memory and processor time, and
// returns the pixels through shared memory (a Picture job), or hands them on as rows through its
// reply channel (a Rows job, read by TDecoderRows). Whatever the helper does, this process gets a
// picture, the helper's refusal, or an EDecoderProcess; nothing else changes.

struct TDecoderLimits {
  unsigned CpuSeconds = 20;           // processor time of the helper
  unsigned WallMilliseconds = 45000;  // from the start to the reply, counted by the waiting side
  // Address space the helper may use beyond what the picture's declared size needs.
  uint64_t MarginBytes = uint64_t(384) << 20;
};

// The limits of every job started from now on (tests shorten them).
TDecoderLimits& DecoderLimits();

class TDecoderJob {
 public:
  // A Picture job: decoded as LoadImageFile (Reduce) or LoadImageFileAsStored with MaxSide; a
  // reduced picture keeps its full size as Photo when KeepPhoto (and it fits).
  struct TPicture {
    bool Reduce = true;
    uint32_t MaxSide = UINT32_MAX;
    bool KeepPhoto = false;
  };
  // A Rows job: the picture at its stored size handed on through ReplyFd while the helper decodes
  // it. Picture: the file already open for reading, handed to the helper in place of opening path
  // (which then names it), or -1.
  struct TRows {
    int Picture = -1;
  };

  // Opens the file at path and hands it to a helper of pool (the one started ahead when it waits,
  // else one started now). Throws EImageLoad (Unreadable) when the file cannot be opened,
  // EDecoderProcess (Missing) when the helper is no executable file or cannot be started. The
  // pool must outlive the job.
  TDecoderJob(TDecoderPool& pool, const std::string& path, TPicture picture);
  // A photograph's Picture job: reduced, its full size not kept.
  TDecoderJob(TDecoderPool& pool, const std::string& path) : TDecoderJob(pool, path, TPicture{}) {}
  TDecoderJob(TDecoderPool& pool, const std::string& path, TRows rows);
  // Ends (SIGKILL) and reaps a helper still running (one ended after its reply is reaped beside
  // the caller, see Finish).
  ~TDecoderJob();
  TDecoderJob(const TDecoderJob&) = delete;
  TDecoderJob& operator=(const TDecoderJob&) = delete;

  // Becomes readable when the helper has something to say: its reply, or the end of its reply
  // channel; wait on it, then call Finish.
  int ReadyFd() const;
  pid_t Pid() const { return FPid; }
  // The shared memory of the reply (sealed once the whole reply has come).
  int MemoryFd() const { return FMemory.Fd(); }
  // Ends the helper at once (SIGKILL) unless its reply is in; Result then throws failure
  // (Cancelled or TooLong).
  void Kill(TDecoderFailure failure);
  // Non-blocking: true once the job is over: its whole reply has come and the shared memory is
  // sealed against the helper's writes (the helper, ending by itself, is then ended and reaped
  // later), or the helper has ended and was reaped. A helper that closed its reply channel half
  // way through is waited for up to a fifth of a second, then killed. For a Rows job: once the
  // helper has ended and was reaped.
  bool Finish();
  // The picture after Finish gave true (or Kill): the helper's picture, its refusal (EImageLoad),
  // or EDecoderProcess. The pixels (Bitmap and Photo) stay in the helper's shared memory, mapped
  // copy-on-write.
  TLoadedImage Result();
  // Waits (blocking, up to the wall-clock limit; then Kill(TooLong)) and returns Result.
  TLoadedImage Wait();

  // The reading end of the reply channel, for a Rows job.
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
  void Start(TDecoderRequest request, int picture = -1);
  // Waits up to the deadline for the helper's end (then Kill(TooLong)).
  void WaitForEnd();
  // Finish by the helper's end: true once it has ended and was reaped (non-blocking with a pidfd).
  bool Reap();
  // Takes what has come on the reply channel of a Picture job; true once the channel has ended.
  bool TakeReply();
  // Once the job is over: starts the next helper when this job was to start it at its end, and
  // reaps a helper ended after its reply; both beside the caller.
  void AfterTheJob();
  // Throws the failure of an helper that was killed or did not end with 0.
  void ThrowIfEndedBadly();

  TDecoderPool& FPool;
  std::string FPath;
  bool FReduce;
  uint32_t FMaxSide = UINT32_MAX;
  pid_t FPid = -1;
  TFd FPidFd, FReply;
  TSealedMemory FMemory;
  int FStatus = 0;
  double FCpuSeconds = 0;
  bool FReaped = false;
  bool FRows = false;
  std::string FReplyBytes;   // what has come on the reply channel of a Picture job
  bool FReplyEnded = false;  // the channel has ended
  bool FReplyReady = false;  // the whole reply has come and the memory is sealed
  bool FStartNextWhenOver = false;
  std::optional<TDecoderFailure> FKilledFor;
  std::chrono::steady_clock::time_point FDeadline;
};
