#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoder/DecoderProtocol.h"

// What the test helper does wrong. The tests build the decoder program once more as
// kosmara-decode-misbehave, from the same sources with KOSMARA_DECODER_MISBEHAVES and
// Misbehaviour.cpp, never installed, and start it as kosmara-decode-misbehave --wait ACTION (see
// TDecoderPool's test constructor). In kosmara-decode, built without it, every call below does
// nothing and compiles away, and any argument after --wait is refused.
//
// Actions, once the filter is installed: "hang" spins, "stop" stops itself, "open" opens a file,
// "allocate" allocates without end, "execmem" asks for executable memory (then decodes). Picture
// jobs: "anyside" decodes beyond the largest side asked for; "exif-cap", "exif-over", "icc-cap"
// and "icc-over" hand back a block as long as its cap or a byte longer; "half" writes half the
// reply and "linger" a whole one, and both stay on after closing the channel; "extra" writes four
// bytes after the reply. Rows jobs: "lie" states a height one row more than the picture's,
// "garbage" a reply without its mark, "cut" ends with 0 after half the rows, "die" aborts there,
// "extra" writes four bytes after the last row.
class TMisbehaviour {
 public:
#ifdef KOSMARA_DECODER_MISBEHAVES
  // The arguments after --wait: none, or one known action. False otherwise.
  bool Take(int count, char** arguments);
  // After the filter is installed. addressSpace: the address space of the program and the margin.
  void AfterFilter(uint64_t addressSpace) const;
  uint32_t MaxSide(uint32_t asked) const;
  // Makes a block as long as its cap (or a byte longer): block holds it, exif or icc views it.
  void PadBlocks(std::string& block, std::string_view& exif, std::string_view& icc) const;
  // Bytes of the reply to write of bytes.
  size_t ReplyBytes(size_t bytes) const;
  // After the reply (or the last row): false when writing more failed.
  bool AfterReply() const;
  // After the reply channel was closed.
  void AfterClose() const;
  void SpoilRowsReply(TDecoderReply& reply) const;
  // Rows first .. first + count - 1 of height are about to be written: the count to write, and
  // whether to end after them (cut, die: see EndRows).
  uint32_t RowsToWrite(uint32_t first, uint32_t count, uint32_t height, bool& end) const;
  [[noreturn]] void EndRows() const;

 private:
  std::string FAction;
#else
  bool Take(int count, char**) { return count == 0; }
  void AfterFilter(uint64_t) const {}
  uint32_t MaxSide(uint32_t asked) const { return asked; }
  void PadBlocks(std::string&, std::string_view&, std::string_view&) const {}
  size_t ReplyBytes(size_t bytes) const { return bytes; }
  bool AfterReply() const { return true; }
  void AfterClose() const {}
  void SpoilRowsReply(TDecoderReply&) const {}
  uint32_t RowsToWrite(uint32_t, uint32_t count, uint32_t, bool& end) const {
    end = false;
    return count;
  }
  [[noreturn]] void EndRows() const { __builtin_unreachable(); }
#endif
};
