#pragma once
#include <cstdint>
#include <optional>
#include <string>

// What tells one state of a file from another: its length, its modification time and a 64-bit
// hash of its bytes.
struct TFileIdentity {
  uint64_t Size = 0;
  int64_t ModifiedNs = 0;  // nanoseconds since the epoch
  uint64_t Hash = 0;
  bool operator==(const TFileIdentity&) const = default;
};

// The identity of the regular file at path (links followed); nothing when it is missing, not a
// regular file or cannot be read to its end.
std::optional<TFileIdentity> ReadFileIdentity(const std::string& path);
