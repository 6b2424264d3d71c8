#include "document/FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/core/Files.h"

namespace {

// Eight bytes at a time, each word mixed in by a multiply and a rotation; the tail byte by byte.
uint64_t HashBytes(uint64_t h, const uint8_t* p, size_t n) {
  constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ull;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = ((h ^ w) * kPrime);
    h ^= h >> 29;
  }
  for (; n > 0; ++p, --n) h = (h ^ *p) * kPrime;
  return h;
}

}  // namespace

std::optional<TFileIdentity> ReadFileIdentity(const std::string& path) {
  TFd fd = OpenForReading(path, {.WaitForWriter = false});
  if (fd.Get() < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  TFileIdentity id;
  id.Size = uint64_t(st.st_size);
  id.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  uint64_t h = 0xCBF29CE484222325ull;
  std::vector<uint8_t> chunk(1 << 20);
  uint64_t total = 0;
  for (bool end = false; !end;) {
    // Whole chunks, so that the words hashed do not depend on how the reads were split.
    size_t filled = 0;
    while (filled < chunk.size()) {
      const ssize_t got =
          ::pread(fd.Get(), chunk.data() + filled, chunk.size() - filled, off_t(total + filled));
      if (got < 0) return std::nullopt;
      if (got == 0) {
        end = true;
        break;
      }
      filled += size_t(got);
    }
    h = HashBytes(h, chunk.data(), filled);
    total += filled;
  }
  if (total != id.Size) return std::nullopt;
  id.Hash = h;
  return id;
}
