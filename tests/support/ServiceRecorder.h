#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Services.h"

struct TRecordedMessage {
  std::string Text;
  TMsgDlgType Type;
  TMsgDlgButtons Buttons;
};

// Replaces the platform services for one test and puts the old ones back afterwards: message
// boxes are recorded and answered from Answers (mrOk, then the first button, when it runs
// out), the fatal stop throws EFatalStop, shell opens are recorded, free space is FreeBytes.
class TServiceRecorder {
 public:
  TServiceRecorder();
  ~TServiceRecorder();
  TServiceRecorder(const TServiceRecorder&) = delete;
  TServiceRecorder& operator=(const TServiceRecorder&) = delete;

  std::vector<TRecordedMessage> Messages;
  std::deque<TModalResult> Answers;
  std::vector<std::string> Opened;
  std::optional<uint64_t> FreeBytes = uint64_t(1) << 40;
  int FatalStops = 0;

 private:
  TPlatformServices FSaved;
};
