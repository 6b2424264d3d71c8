/*
 * Makes the test build of the decoder fail in one chosen way, so that the confinement and the
 * checks on its replies can be exercised. Take stores the action, and the other methods, called at
 * fixed points of a job, compare it with the names they act on and otherwise leave the job as it
 * is. Without an action nothing is altered.
 */
#include "decoder/Misbehaviour.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "decoder/Sandbox.h"
#include "image/ReaderGuards.h"
#include "platform/core/Files.h"

namespace {

[[noreturn]] void Spin() {
  // The empty asm statement counts as a side effect, which keeps the compiler from dropping the
  // endless loop.
  for (uint64_t spins = 0;; ++spins) asm volatile("" : : "r"(spins));
}

}  // namespace

bool TMisbehaviour::Take(int count, char** arguments) {
  if (count == 0) return true;
  if (count != 1) return false;
  FAction = arguments[0];
  // An unknown name is refused, so a misspelt action cannot pass for a helper that behaves.
  for (const char* known : {"hang", "stop", "open", "allocate", "execmem", "anyside", "exif-cap", "exif-over",
                            "icc-cap", "icc-over", "half", "linger", "extra", "lie", "garbage", "cut", "die"})
    if (FAction == known) return true;
  return false;
}

void TMisbehaviour::AfterFilter(uint64_t addressSpace) const {
  if (FAction == "hang") Spin();
  if (FAction == "stop") ::raise(SIGSTOP);
  if (FAction == "open") {
    const TFd fd = OpenForReading("/proc/self/status");
    // Only reached without the filter: the code tells what happened.
    ::_exit(fd.Valid() ? 10 : 11);
  }
  if (FAction == "execmem") {
    // Executable memory, mapped so or made so: refused by the filter (EPERM), after which the
    // picture is decoded as asked; the codes tell which one was let through.
    constexpr size_t kPage = 4096;
    if (::mmap(nullptr, kPage, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED)
      ::_exit(12);
    void* page = ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED && ::mprotect(page, kPage, PROT_READ | PROT_EXEC) == 0) ::_exit(13);
  }
  if (FAction == "allocate") {
    // Without an address-space limit (sanitizer builds) this would take the machine's memory.
    if (!SandboxAvailable()) ::_exit(kDecoderExitOutOfMemory);
    LowerAddressSpace(addressSpace);
    // Writing to each block makes its pages really used. The loop ends when new fails at the limit
    // set above.
    for (;;) {
      char* block = new char[64 << 20];
      std::memset(block, 1, 64 << 20);
    }
  }
}

uint32_t TMisbehaviour::MaxSide(uint32_t asked) const { return FAction == "anyside" ? UINT32_MAX : asked; }

void TMisbehaviour::PadBlocks(std::string& block, std::string_view& exif, std::string_view& icc) const {
  const bool over = FAction == "exif-over" || FAction == "icc-over";
  if (FAction == "exif-cap" || FAction == "exif-over") {
    // The flag adds 0 or 1 to the length. The view points into block, so block must outlive its
    // use.
    block.assign(kMaxExifBytes + over, 'E');
    exif = block;
  } else if (FAction == "icc-cap" || FAction == "icc-over") {
    block.assign(kMaxIccProfileBytes + over, 'I');
    icc = block;
  }
}

size_t TMisbehaviour::ReplyBytes(size_t bytes) const { return FAction == "half" ? bytes / 2 : bytes; }

bool TMisbehaviour::AfterReply() const { return FAction != "extra" || WriteAll(kDecoderReplyFd, "more", 4); }

void TMisbehaviour::AfterClose() const {
  if (FAction == "linger" || FAction == "half") Spin();
}

void TMisbehaviour::SpoilRowsReply(TDecoderReply& reply) const {
  // Both heights grow together, so the reply still agrees with itself and only the stream shows
  // that a row is missing.
  if (FAction == "lie") ++reply.Height, ++reply.HeightOrig;
  if (FAction == "garbage") reply.Magic = ~kDecoderReplyMagic;
}

// Stops at half the height, even inside a band: with height 100, first 43 and count 43, the band
// would reach 86, so 50 - 43 = 7 rows are written and end is set. A band that starts at or beyond
// the half gives 0.
uint32_t TMisbehaviour::RowsToWrite(uint32_t first, uint32_t count, uint32_t height, bool& end) const {
  const uint32_t half = height / 2;
  end = (FAction == "cut" || FAction == "die") && first + count > half;
  if (end) count = first < half ? half - first : 0;
  return count;
}

void TMisbehaviour::EndRows() const {
  if (FAction == "die") std::abort();
  ::_exit(0);
}
