/*
 * Pairs a regular file's length and modification time, taken by fstat, with a SHA-256 digest of
 * the bytes read after that. The path overload opens the file and hands its descriptor to the
 * other.
 */
#include "image/FileIdentity.h"

#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/core/Files.h"

std::optional<TFileIdentity> ReadFileIdentity(int fd) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  TFileIdentity id;
  id.Size = uint64_t(st.st_size);
  id.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  sha256_ctx sha;
  sha256_init(&sha);
  std::vector<uint8_t> chunk(1 << 20);
  uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), off_t(total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    sha256_update(&sha, size_t(got), chunk.data());
    total += uint64_t(got);
  }
  // A file that grew or shrank after fstat gives a total other than the length noted then, and no
  // identity is returned.
  if (total != id.Size) return std::nullopt;
  sha256_digest(&sha, id.Hash.size(), id.Hash.data());
  return id;
}

std::optional<TFileIdentity> ReadFileIdentity(const std::string& path) {
  const TFd fd = OpenForReading(path, {.WaitForWriter = false});
  return ReadFileIdentity(fd.Get());
}
