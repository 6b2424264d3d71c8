/*
 * Combines up to three memory figures, each of which may be unknown, into one byte count by
 * keeping the smallest. Text from /proc supplies the amounts in use and getrlimit the limits; a
 * figure that cannot be had drops out instead of counting as zero.
 */
#include "platform/core/Memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string>

#include "platform/core/Files.h"

namespace {

// Empty when the file cannot be read; the figures it holds are then unknown.
std::string ReadProcFile(const char* path) {
  try {
    return ReadWholeFile(path);
  } catch (const EFileError&) {
    return {};
  }
}

// The soft limit less what is in use, when the limit is set.
std::optional<uint64_t> Headroom(int resource, std::optional<uint64_t> used) {
  struct rlimit limit;
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const uint64_t cur = uint64_t(limit.rlim_cur);
  // Capping the use at the limit keeps the unsigned subtraction from wrapping: a limit of 100 with
  // 130 in use gives 0. With the use unknown, the whole limit stands.
  return used ? cur - std::min(cur, *used) : cur;
}

}  // namespace

std::optional<uint64_t> ProcKilobytesField(std::string_view text, std::string_view key) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // The colon must follow the key directly, so a longer field name that merely begins with key
    // does not match.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') continue;
    line.remove_prefix(key.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    uint64_t kilobytes = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), kilobytes);
    // The bound is tested before the multiplication by 1024, which could otherwise wrap. Parsing
    // stops at the first non-digit, so the unit after the number is ignored.
    if (error != std::errc() || rest == line.data() || kilobytes > UINT64_MAX / 1024) return std::nullopt;
    return kilobytes * 1024;
  }
  return std::nullopt;
}

std::optional<uint64_t> AvailableMemoryBytes() {
  const std::string status = ReadProcFile("/proc/self/status");
  std::optional<uint64_t> result;
  for (const std::optional<uint64_t> figure :
       {ProcKilobytesField(ReadProcFile("/proc/meminfo"), "MemAvailable"),
        Headroom(RLIMIT_AS, ProcKilobytesField(status, "VmSize")),
        Headroom(RLIMIT_DATA, ProcKilobytesField(status, "VmData"))})
    if (figure) result = result ? std::min(*result, *figure) : *figure;
  return result;
}
