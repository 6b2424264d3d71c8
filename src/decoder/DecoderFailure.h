#pragma once
#include <string>

#include "image/ImageLoader.h"

enum class TDecoderFailure {
  Missing,      // the decoder program is not there or cannot be started
  Crashed,      // it ended without a picture, or handed back something that does not hold
  OutOfMemory,  // it reached its memory limit
  TooLong,      // it reached its processor-time limit or the wall-clock limit
  Cancelled     // it was ended on request
};

// A picture the decoder program did not decode: not its refusal of the picture (that is the
// EImageLoad it was in the helper) but what went wrong with the helper itself.
class EDecoderProcess : public EImageLoad {
 public:
  // program: the decoder program's path (for Missing, which names it).
  EDecoderProcess(TDecoderFailure failure, const std::string& message, std::string program = {});
  TDecoderFailure Failure() const { return FFailure; }
  const std::string& Program() const { return FProgram; }

 private:
  TDecoderFailure FFailure;
  std::string FProgram;
};
