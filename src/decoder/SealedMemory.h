#pragma once
#include <cstdint>

#include "decoder/DecoderProtocol.h"
#include "platform/core/Files.h"

// The shared memory a decoder job's picture comes back in: an empty memfd handed to the helper,
// sealed by this side once the whole reply has come (no write, no shrinking, no growing, no
// further seals), so that nothing the helper still does can change or cut the picture. Its pixels
// are then taken over where they lie, each part mapped copy-on-write on its own.
class TSealedMemory {
 public:
  // A new empty memfd that can be sealed; Valid() false when it cannot be made (errno tells why).
  TSealedMemory();

  bool Valid() const { return FFd.Valid(); }
  int Fd() const { return FFd.Get(); }
  // Seals it for good; false when it cannot be (the helper still maps it for writing).
  bool Seal();
  // Its size in bytes; false when it cannot be told.
  bool Size(uint64_t& bytes) const;
  // Pixels of it taken over without a copy (see TReplyPixels): mapped copy-on-write (for reading,
  // then made writable, so that bringing them in copies nothing), up to 16 MB brought in at once,
  // more (the full-size picture) when used. Throws std::bad_alloc when they cannot be mapped.
  TReplyPixels Pixels() const;

 private:
  TFd FFd;
};
