/*
 * Answers FreeImage's file callbacks from a descriptor with pread. Each callback gets its reader
 * back from the handle, and Read passes the request to Take, which copies from the buffer, refills
 * it or reads straight into the caller's memory. Seek changes only FPosition, so buffered bytes
 * stay usable when a decoder jumps back among them.
 */
#include "image/FreeImageFdReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint64_t kBufferBytes = 64 * 1024;

}  // namespace

TFreeImageFdReader::TFreeImageFdReader(int fd, uint64_t size) : FFd(fd), FSize(size) {
  FIO.read_proc = Read;
  FIO.write_proc = Write;
  FIO.seek_proc = Seek;
  FIO.tell_proc = Tell;
}

uint64_t TFreeImageFdReader::Take(uint8_t* out, uint64_t size) {
  if (FPosition < 0 || uint64_t(FPosition) >= FSize) return 0;
  size = std::min<uint64_t>(size, FSize - uint64_t(FPosition));
  uint64_t done = 0;
  while (done < size) {
    const uint64_t at = uint64_t(FPosition) + done;
    // With 65536 bytes buffered from offset 65536, a read of 100 bytes at 131000 takes 72 here;
    // the next round refills the buffer at 131072 for the other 28.
    if (at >= FBufferAt && at < FBufferAt + FBuffer.size()) {
      const uint64_t n = std::min<uint64_t>(size - done, FBufferAt + FBuffer.size() - at);
      std::memcpy(out + done, FBuffer.data() + (at - FBufferAt), size_t(n));
      done += n;
      continue;
    }
    // Large reads go straight into the caller's memory; small ones refill the buffer.
    const bool direct = size - done >= kBufferBytes;
    uint8_t* target = out + done;
    uint64_t want = size - done;
    if (!direct) {
      FBuffer.resize(size_t(std::min<uint64_t>(kBufferBytes, FSize - at)));
      FBufferAt = at;
      target = FBuffer.data();
      want = FBuffer.size();
    }
    uint64_t got = 0;
    while (got < want) {
      const ssize_t n = ::pread(FFd, target + got, size_t(want - got), off_t(at + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += uint64_t(n);
    }
    // Cut to what arrived, so that the unread rest is not served as file content. After a failed
    // read the buffer is empty and matches no position.
    if (!direct) FBuffer.resize(size_t(got));
    if (got == 0) break;
    // Buffered bytes are not counted yet; the next round copies and counts them.
    if (direct) done += got;
  }
  FPosition += int64_t(done);
  return done;
}

unsigned DLL_CALLCONV TFreeImageFdReader::Read(void* buffer, unsigned size, unsigned count,
                                               fi_handle handle) {
  if (size == 0 || count == 0) return 0;
  // With items of 4 bytes, a count of 3 and 10 bytes left, the position moves by 10 and the result
  // is 2.
  auto* self = static_cast<TFreeImageFdReader*>(handle);
  // As fread: the position moves by every byte read, and only whole items count.
  return unsigned(self->Take(static_cast<uint8_t*>(buffer), uint64_t(size) * count) / size);
}

unsigned DLL_CALLCONV TFreeImageFdReader::Write(void*, unsigned, unsigned, fi_handle) { return 0; }

int DLL_CALLCONV TFreeImageFdReader::Seek(fi_handle handle, long offset, int origin) {
  auto* self = static_cast<TFreeImageFdReader*>(handle);
  int64_t base = 0;
  switch (origin) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = self->FPosition;
      break;
    case SEEK_END:
      base = int64_t(self->FSize);
      break;
    default:
      return -1;
  }
  // Checked before adding, so that the sum neither drops below 0 nor overflows. A position past
  // the end is accepted, and Take then delivers nothing.
  if ((offset < 0 && base < -int64_t(offset)) || (offset > 0 && base > INT64_MAX - offset)) return -1;
  self->FPosition = base + offset;
  return 0;
}

long DLL_CALLCONV TFreeImageFdReader::Tell(fi_handle handle) {
  return long(static_cast<TFreeImageFdReader*>(handle)->FPosition);
}
