#pragma once
#include <string>
#include <utility>

#include "platform/core/Files.h"

// Makes WriteFileAtomically fail as set for as long as it lives; the fault set before comes back
// afterwards.
class TWriteFaultScope {
 public:
  explicit TWriteFaultScope(TWriteFault fault) : FPrevious(SetWriteFault(std::move(fault))) {}
  // Every write of a path containing fragment fails at step with error.
  TWriteFaultScope(TWriteStep step, int error, std::string fragment = "")
      : TWriteFaultScope(
            [step, error, fragment = std::move(fragment)](TWriteStep s, const std::string& path) {
              return s == step && path.find(fragment) != std::string::npos ? error : 0;
            }) {}
  ~TWriteFaultScope() { SetWriteFault(std::move(FPrevious)); }
  TWriteFaultScope(const TWriteFaultScope&) = delete;
  TWriteFaultScope& operator=(const TWriteFaultScope&) = delete;

 private:
  TWriteFault FPrevious;
};
