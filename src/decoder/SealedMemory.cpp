/*
 * Holds a picture in an anonymous memory file that can be sealed against change, and hands out
 * private mappings of its parts, each unmapped by the storage that adopts it.
 */
#include "decoder/SealedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>

TSealedMemory::TSealedMemory() : FFd(::memfd_create("kosmara-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING)) {}

bool TSealedMemory::Seal() {
  return ::fcntl(FFd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

bool TSealedMemory::Size(uint64_t& bytes) const {
  struct stat st;
  if (::fstat(FFd.Get(), &st) != 0) return false;
  bytes = uint64_t(st.st_size);
  return true;
}

TReplyPixels TSealedMemory::Pixels() const {
  // Sealed memory is never mapped writable and shared.
  const int memoryFd = FFd.Get();
  // Only the descriptor's number is captured, so this object must still be open at each call;
  // mappings already made outlast it.
  return [memoryFd](uint64_t offset, size_t count) {
    // mmap refuses a length of zero, so a count of 0 maps one pixel's bytes.
    const size_t bytes = std::max<size_t>(count, 1) * sizeof(TColor32);
    const int populate = bytes <= (size_t(16) << 20) ? MAP_POPULATE : 0;  // the full-size picture: when used
    void* pixels = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | populate, memoryFd, off_t(offset));
    if (pixels == MAP_FAILED) throw std::bad_alloc();
    if (::mprotect(pixels, bytes, PROT_READ | PROT_WRITE) != 0) {
      ::munmap(pixels, bytes);
      throw std::bad_alloc();
    }
    return TBitmap32Storage::Adopt(static_cast<TColor32*>(pixels), count,
                                   [pixels, bytes] { ::munmap(pixels, bytes); });
  };
}
