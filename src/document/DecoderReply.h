#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/ImageLoader.h"

// What the picture decoder program (kosmara-decode) hands back. When it is done it writes one
// TDecoderReply to its pipe and exits with 0. The bytes the reply counts lie in the shared memory
// it was given, one after the other from offset 0: the pixels (Width x Height TColor32, rows top
// first), the EXIF block, the colour profile, the message of a refusal.

constexpr uint32_t kDecoderReplyMagic = 0x4B44'4543;  // "KDEC"

// Descriptors the decoder program finds open when it starts.
constexpr int kDecoderPictureFd = 3;  // the picture file, read only
constexpr int kDecoderMemoryFd = 4;   // the shared memory, empty
constexpr int kDecoderReplyFd = 5;    // the pipe's writing end

// Exit codes of the decoder program besides 0.
constexpr int kDecoderExitUsage = 2;        // wrong arguments or descriptors
constexpr int kDecoderExitOutOfMemory = 3;  // an allocation failed at its memory limit

// The longest message of a refusal that is taken from the decoder.
constexpr uint64_t kDecoderMessageMax = 4096;

struct TDecoderReply {
  uint32_t Magic = kDecoderReplyMagic;
  uint32_t Error = 0;  // TImageLoadError; None: a picture was decoded
  uint32_t Width = 0, Height = 0;
  uint32_t WidthOrig = 0, HeightOrig = 0;
  uint64_t ExifBytes = 0, IccBytes = 0, MessageBytes = 0;
};

// The picture of a reply of the decoder, read from the shared memory (memory, memoryBytes long)
// and checked as untrusted input: the reply's counts must fit the memory exactly as laid out
// above, the sizes must be those LoadImageFile gives for the original size (reduce) or the
// original size itself, the error must be a known one. A refusal comes back as the EImageLoad it
// was in the decoder. Nothing when the reply does not hold.
struct TDecodedReply {
  std::optional<TLoadedImage> Image;
  std::optional<EImageLoad> Refusal;
};
std::optional<TDecodedReply> ReadDecoderReply(const TDecoderReply& reply, const uint8_t* memory,
                                              uint64_t memoryBytes, bool reduce);
