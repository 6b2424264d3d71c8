#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "image/ImageLoader.h"

// The one protocol between the program and its picture decoder program (kosmara-decode), for both
// kinds of job:
// - the program starts the helper ahead of its job (kosmara-decode --wait) with a socket as
//   descriptor kDecoderJobFd, on which one TDecoderRequest comes as one message: the struct, then
//   NameBytes of the file's name (for messages only), and three descriptors (SCM_RIGHTS): the
//   picture file, the shared memory (an empty memfd), the reply channel (a stream socket). The
//   helper puts them at kDecoderPictureFd, kDecoderMemoryFd and kDecoderReplyFd and closes the
//   socket before it reads the picture;
// - the helper answers on the reply channel with one TDecoderReply of the request's Kind, which
//   says what follows and where:
//   - Picture: nothing more on the channel (the helper closes it and exits with 0). The bytes the
//     reply counts lie in the shared memory from offset 0: the full-size picture (PhotoBytes:
//     WidthOrig x HeightOrig TColor32, rows top first), then from the next multiple of
//     kDecoderMemoryAlign on one after the other the working pixels (Width x Height TColor32),
//     the EXIF block, the colour profile, the message of a refusal;
//   - Rows: the reply is written as soon as the picture has passed the loader's checks; for a
//     picture (Error None) its rows follow on the channel as they are decoded (Width x Height
//     TColor32, top first, Width and Height the stored size, as WidthOrig and HeightOrig), for a
//     refusal MessageBytes of its message, and nothing after them. Then the helper exits with 0;
//     a picture that fails after its reply ends it with kDecoderExitRowsBroken. The shared memory
//     stays empty.
// EXIF blocks and colour profiles beyond their caps (kMaxExifBytes, kMaxIccProfileBytes) are left
// out by the helper. Everything the helper sends is untrusted: the functions below check it.

constexpr uint32_t kDecoderReplyMagic = 0x4B44'4543;    // "KDEC"
constexpr uint32_t kDecoderRequestMagic = 0x4B4A'4F42;  // "KJOB"

enum class TDecoderJobKind : uint32_t {
  Picture = 1,  // the picture in the shared memory, sealed once the reply has come
  Rows = 2,     // the picture at its stored size, streamed as rows through the reply channel
};

// Where the working pixels start after the full-size ones: a multiple of this, which is a
// multiple of any page size, so that each can be mapped on its own.
constexpr uint64_t kDecoderMemoryAlign = 65536;
constexpr uint64_t DecoderMemoryAligned(uint64_t bytes) {
  return (bytes + kDecoderMemoryAlign - 1) / kDecoderMemoryAlign * kDecoderMemoryAlign;
}

constexpr int kDecoderJobFd = 6;
constexpr uint32_t kDecoderNameMax = 4096;

struct TDecoderRequest {
  uint32_t Magic = kDecoderRequestMagic;
  uint32_t Kind = uint32_t(TDecoderJobKind::Picture);
  uint32_t Reduce = 1;            // 1: LoadImageFile, 0: LoadImageFileAsStored with MaxSide; Rows: 0
  uint32_t CpuSeconds = 0;        // processor time from the job on
  uint32_t MaxSide = UINT32_MAX;  // Rows: UINT32_MAX
  uint32_t KeepPhoto = 0;         // 1: a reduced picture keeps its full size (KeepFullSizePhoto); Rows: 0
  uint64_t MemoryCeiling = 0;     // ImageMemoryCeiling of the program
  uint64_t MarginBytes = 0;       // address space beyond what the picture's declared size needs
  uint32_t NameBytes = 0;
};

// The request as it came, bounds and combinations checked; messageBytes: the whole message.
bool DecoderRequestHolds(const TDecoderRequest& request, size_t messageBytes);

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
  uint32_t Kind = uint32_t(TDecoderJobKind::Picture);
  uint32_t Error = 0;  // TImageLoadError; None: a picture was decoded
  uint32_t Width = 0, Height = 0;
  uint32_t WidthOrig = 0, HeightOrig = 0;  // of a refusal the declared size or 0 x 0
  uint64_t ExifBytes = 0, IccBytes = 0, MessageBytes = 0;
  uint64_t PhotoBytes = 0;  // 0 or WidthOrig x HeightOrig x 4: the picture was reduced from these
  // The metadata's TChromaSampling: Horizontal in bits 4 to 7, Vertical in bits 0 to 3.
  uint32_t ChromaSampling = 0x11;
};

// The pixels of the shared memory from offset (a multiple of kDecoderMemoryAlign), count of them,
// taken over as a bitmap's storage without a copy.
using TReplyPixels = std::function<TBitmap32Storage(uint64_t offset, size_t count)>;

// The picture of a reply to a Picture job, read from the shared memory (memory, memoryBytes long)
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

// Whether the reply to a Rows job holds: a known error with a message of 1 to kDecoderMessageMax
// bytes to follow, or a picture of at most kMaxImagePixels, Width x Height as WidthOrig x
// HeightOrig, without message, blocks or full-size picture.
enum class TRowsReplyCheck { Holds, Garbage, BadRefusal };
TRowsReplyCheck CheckRowsReply(const TDecoderReply& reply);
