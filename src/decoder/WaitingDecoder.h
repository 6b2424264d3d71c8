#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "decoder/DecoderProtocol.h"
#include "platform/core/Files.h"

// A decoder program started ahead of its job (helper --wait [arguments]), waiting on Socket for
// its one TDecoderRequest. Ended (SIGKILL) and reaped unless taken.
class TWaitingDecoder {
 public:
  TWaitingDecoder() = default;
  // Starts helper waiting for a job, from the calling thread (the helper ends with it); throws
  // std::runtime_error with errno's text when it cannot be started.
  TWaitingDecoder(const std::string& helper, const std::vector<std::string>& arguments);
  TWaitingDecoder(TWaitingDecoder&& other) noexcept;
  TWaitingDecoder& operator=(TWaitingDecoder&& other) noexcept;
  ~TWaitingDecoder() { End(); }

  pid_t Pid() const { return FPid; }
  // Ends and reaps it.
  void End();
  // Still there to take a job: not ended (as far as can be told before the job is sent).
  bool Alive() const;
  // Hands it the job with its three descriptors (picture, memory, reply channel); false when it
  // has gone.
  bool Send(const TDecoderRequest& request, const std::string& name, const int (&fds)[3]) const;
  // The process and its pidfd (invalid without pidfd support), taken over by the caller, who
  // reaps it; nothing is left here.
  pid_t Release(TFd& pidFd);

 private:
  pid_t FPid = -1;
  TFd FPidFd, FSocket;
};
