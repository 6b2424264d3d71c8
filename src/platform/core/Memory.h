#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// Bytes this process can still allocate as far as the system tells: the smallest of the
// machine's MemAvailable (/proc/meminfo), the soft RLIMIT_AS less the address space in use
// (VmSize) and the soft RLIMIT_DATA less the data in use (VmData), each where it is known and
// set (0 when a limit is already reached). Nothing when none of them is known.
std::optional<uint64_t> AvailableMemoryBytes();

// The value of the line "<key>: <n> kB" of a /proc text (meminfo, status), in bytes; nothing when
// the key is missing or its value is not a number.
std::optional<uint64_t> ProcKilobytesField(std::string_view text, std::string_view key);
