#pragma once
#include <FreeImage.h>

#include <cstdint>
#include <vector>

// FreeImage's file callbacks over a descriptor the caller opened: reads go through pread into a
// buffer of their own, so the descriptor's offset is neither used nor moved, and a decoder that
// reads byte by byte costs no system call per byte. The same bytes and positions as FreeImage's
// own stdio callbacks, so a picture decodes to the same pixels; nothing can be written.
class TFreeImageFdReader {
 public:
  // fd stays the caller's; size is the file's length in bytes.
  TFreeImageFdReader(int fd, uint64_t size);
  TFreeImageFdReader(const TFreeImageFdReader&) = delete;
  TFreeImageFdReader& operator=(const TFreeImageFdReader&) = delete;

  // The callbacks, and the handle to pass with them; the position starts at 0.
  FreeImageIO* IO() { return &FIO; }
  fi_handle Handle() { return this; }
  // Back to the start of the file, for the next FreeImage call.
  void Rewind() { FPosition = 0; }
  // The descriptor and size it was made with.
  int Fd() const { return FFd; }
  uint64_t Size() const { return FSize; }

 private:
  static unsigned DLL_CALLCONV Read(void* buffer, unsigned size, unsigned count, fi_handle handle);
  static unsigned DLL_CALLCONV Write(void* buffer, unsigned size, unsigned count, fi_handle handle);
  static int DLL_CALLCONV Seek(fi_handle handle, long offset, int origin);
  static long DLL_CALLCONV Tell(fi_handle handle);
  // Up to size bytes from the current position into out; the number copied (fewer at the end
  // of the file or on a read error).
  uint64_t Take(uint8_t* out, uint64_t size);

  FreeImageIO FIO;
  int FFd;
  uint64_t FSize;
  int64_t FPosition = 0;
  std::vector<uint8_t> FBuffer;
  uint64_t FBufferAt = 0;  // file offset of FBuffer[0]; FBuffer holds only bytes read
};
