#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

// What tells one state of a file from another: its length, its modification time and the SHA-256
// digest of its bytes, which no crafted change of the bytes can keep.
struct TFileIdentity {
  uint64_t Size = 0;
  int64_t ModifiedNs = 0;  // nanoseconds since the epoch
  std::array<uint8_t, 32> Hash{};
  bool operator==(const TFileIdentity&) const = default;
};

// The identity of the regular file open as fd (read with pread from its start; the descriptor's
// offset stays); nothing when it is not a regular file or cannot be read to its end.
std::optional<TFileIdentity> ReadFileIdentity(int fd);
// The identity of the regular file at path (links followed); nothing when it is missing, not a
// regular file or cannot be read to its end.
std::optional<TFileIdentity> ReadFileIdentity(const std::string& path);
