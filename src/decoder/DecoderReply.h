#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "image/ImageLoader.h"

// What the picture decoder program (kosmara-decode) hands back. When it is done it writes one
// TDecoderReply to its reply channel and exits with 0. The bytes the reply counts lie in the shared memory
// it was given, from offset 0: the full-size picture (PhotoBytes: WidthOrig x HeightOrig
// TColor32, rows top first), then from the next multiple of kDecoderMemoryAlign on one after the
// other the working pixels (Width x Height TColor32), the EXIF block, the colour profile, the
// message of a refusal. EXIF blocks and colour profiles beyond their caps (kMaxExifBytes,
// kMaxIccProfileBytes) are left out.

constexpr uint32_t kDecoderReplyMagic = 0x4B44'4543;  // "KDEC"
constexpr uint32_t kDecoderJobMagic = 0x4B4A'4F42;    // "KJOB"

// Where the working pixels start after the full-size ones: a multiple of this, which is a
// multiple of any page size, so that each can be mapped on its own.
constexpr uint64_t kDecoderMemoryAlign = 65536;
constexpr uint64_t DecoderMemoryAligned(uint64_t bytes) {
  return (bytes + kDecoderMemoryAlign - 1) / kDecoderMemoryAlign * kDecoderMemoryAlign;
}

// The decoder program is started ahead of its job (kosmara-decode --wait) with a socket as
// descriptor kDecoderJobFd, on which one TDecoderJob comes as one message: the struct, then
// NameBytes of the file's name (for messages only), and three descriptors (SCM_RIGHTS): the
// picture file, the shared memory, the reply channel. It puts them at the numbers below and closes the
// socket before it reads the picture.
constexpr int kDecoderJobFd = 6;
constexpr uint32_t kDecoderNameMax = 4096;
constexpr size_t kDecoderTestActionMax = 16;

struct TDecoderJob {
  uint32_t Magic = kDecoderJobMagic;
  uint32_t Reduce = 1;      // 1: LoadImageFile, 0: LoadImageFileAsStored with MaxSide
  uint32_t CpuSeconds = 0;  // processor time from the job on
  uint32_t MaxSide = UINT32_MAX;
  uint64_t MemoryCeiling = 0;                   // ImageMemoryCeiling of the program
  uint64_t MarginBytes = 0;                     // address space beyond what the picture's declared size needs
  char TestAction[kDecoderTestActionMax] = {};  // tests only; 0-terminated
  uint32_t NameBytes = 0;
  uint32_t KeepPhoto = 0;  // KeepFullSizePhoto of the program: 1 or 0
  // 1: the picture at its stored size is handed on as rows through the reply channel while it is
  // decoded (see TDecoderRowsHeader); Reduce is then 0, MaxSide UINT32_MAX, KeepPhoto 0.
  uint32_t Rows = 0;
};

// Descriptors of the job, where the decoder program puts them.
constexpr int kDecoderPictureFd = 3;  // the picture file, read only
constexpr int kDecoderMemoryFd = 4;   // the shared memory, empty
constexpr int kDecoderReplyFd = 5;    // the reply channel's writing end (a stream socket)

// Exit codes of the decoder program besides 0.
constexpr int kDecoderExitUsage = 2;        // wrong arguments or descriptors
constexpr int kDecoderExitOutOfMemory = 3;  // an allocation failed at its memory limit
constexpr int kDecoderExitRowsBroken = 4;   // a picture whose rows had begun failed to decode further

// The longest message of a refusal that is taken from the decoder.
constexpr uint64_t kDecoderMessageMax = 4096;

struct TDecoderReply {
  uint32_t Magic = kDecoderReplyMagic;
  uint32_t Error = 0;  // TImageLoadError; None: a picture was decoded
  uint32_t Width = 0, Height = 0;
  uint32_t WidthOrig = 0, HeightOrig = 0;
  uint64_t ExifBytes = 0, IccBytes = 0, MessageBytes = 0;
  uint64_t PhotoBytes = 0;  // 0 or WidthOrig x HeightOrig x 4: the picture was reduced from these
  // The metadata's TChromaSampling: Horizontal in bits 4 to 7, Vertical in bits 0 to 3.
  uint32_t ChromaSampling = 0x11;
};

// The pixels of the shared memory from offset (a multiple of kDecoderMemoryAlign), count of them,
// taken over as a bitmap's storage without a copy.
using TReplyPixels = std::function<TBitmap32Storage(uint64_t offset, size_t count)>;

// The picture of a reply of the decoder, read from the shared memory (memory, memoryBytes long)
// and checked as untrusted input: the reply's counts must be within their caps (kMaxExifBytes,
// kMaxIccProfileBytes, kDecoderMessageMax, the largest picture) and fit the memory as laid out
// above, the sizes must be those LoadImageFile gives for the original size (reduce) or the
// original size itself of at most maxSide a side, a full-size picture only where the working one
// was reduced and of the original size, the chroma sampling one JpegChromaSampling gives, the
// error must be a known one. Pixels come through adopt,
// or are copied from memory when it is empty. A refusal comes back as the EImageLoad it was in the
// decoder. Nothing when the reply does not hold.
struct TDecodedReply {
  std::optional<TLoadedImage> Image;
  std::optional<EImageLoad> Refusal;
};
std::optional<TDecodedReply> ReadDecoderReply(const TDecoderReply& reply, const uint8_t* memory,
                                              uint64_t memoryBytes, bool reduce,
                                              uint32_t maxSide = UINT32_MAX, const TReplyPixels& adopt = {});

// A job of Rows: the decoder writes one TDecoderRowsHeader to its reply channel as soon as the
// picture has passed the loader's checks, then for a picture (Error None) its rows as they are
// decoded: Width x Height TColor32, top first, and nothing after them; for a refusal MessageBytes
// of its message. Then it exits with 0; a picture that fails after its header ends it with
// kDecoderExitRowsBroken. The shared memory stays empty.
constexpr uint32_t kDecoderRowsMagic = 0x4B52'4F57;  // "KROW"

struct TDecoderRowsHeader {
  uint32_t Magic = kDecoderRowsMagic;
  uint32_t Error = 0;              // TImageLoadError; None: the rows follow
  uint32_t Width = 0, Height = 0;  // of the picture; of a refusal the declared size or 0 x 0
  uint64_t MessageBytes = 0;       // of a refusal, at most kDecoderMessageMax
};
