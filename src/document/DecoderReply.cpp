/*
 * Turns the decoder's reply and the shared memory into a picture or a refusal, or into nothing
 * when they do not agree. The counts are checked against the memory first; the error code then
 * picks one of two paths, each with its own rule on which counts may be non-zero. Both paths copy
 * their bytes out of the memory.
 */
#include "document/DecoderReply.h"

#include <cstring>

std::optional<TDecodedReply> ReadDecoderReply(const TDecoderReply& reply, const uint8_t* memory,
                                              uint64_t memoryBytes, bool reduce) {
  if (reply.Magic != kDecoderReplyMagic) return std::nullopt;
  // Every count is bounded first, so the sums below cannot wrap.
  constexpr uint64_t kBlockMax = uint64_t(1) << 32;
  if (reply.ExifBytes > kBlockMax || reply.IccBytes > kBlockMax || reply.MessageBytes > kDecoderMessageMax)
    return std::nullopt;
  const uint64_t pixelBytes = uint64_t(reply.Width) * reply.Height * 4;
  if (pixelBytes > kMaxImagePixels * 4) return std::nullopt;
  if (pixelBytes + reply.ExifBytes + reply.IccBytes + reply.MessageBytes > memoryBytes) return std::nullopt;
  const auto bytes = [&](uint64_t at, uint64_t count) {
    return std::string(reinterpret_cast<const char*>(memory) + at, size_t(count));
  };

  TDecodedReply result;
  if (reply.Error != uint32_t(TImageLoadError::None)) {
    // A refusal carries its message and nothing else, which is why the message is read from offset
    // 0.
    if (reply.Error > uint32_t(TImageLoadError::OutOfMemory) || pixelBytes != 0 || reply.ExifBytes != 0 ||
        reply.IccBytes != 0 || reply.MessageBytes == 0)
      return std::nullopt;
    result.Refusal.emplace(TImageLoadError(reply.Error), bytes(0, reply.MessageBytes), reply.WidthOrig,
                           reply.HeightOrig);
    return result;
  }

  if (reply.WidthOrig == 0 || reply.HeightOrig == 0 || reply.MessageBytes != 0 ||
      uint64_t(reply.WidthOrig) * reply.HeightOrig > kMaxImagePixels)
    return std::nullopt;
  TLoadedImage image;
  image.WidthOrig = reply.WidthOrig;
  image.HeightOrig = reply.HeightOrig;
  image.SpotScale = WorkingScale(reply.WidthOrig, reply.HeightOrig);
  int w = int(reply.WidthOrig), h = int(reply.HeightOrig);
  if (reduce && image.SpotScale <= 1.0) WorkingSize(reply.WidthOrig, reply.HeightOrig, image.SpotScale, w, h);
  // pixelBytes comes from the reply's size, the bitmap from w and h: if they differed, the copy
  // below could overrun the bitmap.
  if (reply.Width != uint32_t(w) || reply.Height != uint32_t(h)) return std::nullopt;
  image.Bitmap.SetSize(w, h);
  std::memcpy(image.Bitmap.Bits(), memory, size_t(pixelBytes));
  // With 10 x 10 pixels and 20 EXIF bytes, the EXIF block starts at 400 and the profile at 420.
  image.Metadata.Exif = bytes(pixelBytes, reply.ExifBytes);
  image.Metadata.IccProfile = bytes(pixelBytes + reply.ExifBytes, reply.IccBytes);
  result.Image = std::move(image);
  return result;
}
