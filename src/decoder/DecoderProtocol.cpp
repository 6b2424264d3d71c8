/*
 * Checks the messages that pass between the program and its decoder helper, and turns a picture
 * reply into a loaded image or a refusal. The functions keep no state and judge only the values
 * passed in. The reply to a picture job is checked in stages: caps on the counts, then the fit of
 * the whole layout in the memory, then the sizes against values worked out here. Pixels and blocks
 * are taken out only after the checks that cover their ranges, so the order of the steps matters.
 */
#include "decoder/DecoderProtocol.h"

#include <cstring>

#include "image/ReaderGuards.h"

bool DecoderRequestHolds(const TDecoderRequest& r, size_t messageBytes) {
  const bool rows = r.Kind == uint32_t(TDecoderJobKind::Rows);
  if (r.Magic != kDecoderRequestMagic || (!rows && r.Kind != uint32_t(TDecoderJobKind::Picture)))
    return false;
  if (r.Reduce > 1 || r.KeepPhoto > 1 ||
      (rows && (r.Reduce != 0 || r.KeepPhoto != 0 || r.MaxSide != UINT32_MAX)))
    return false;
  // The length must match exactly, so a message cut short or with bytes left over is refused; an
  // empty name is accepted.
  return r.CpuSeconds != 0 && r.CpuSeconds <= 3600 && r.MaxSide != 0 && r.NameBytes <= kDecoderNameMax &&
         messageBytes == sizeof(TDecoderRequest) + r.NameBytes;
}

TRowsReplyCheck CheckRowsReply(const TDecoderReply& reply) {
  // These counts are tested before the error, so a refusal that also announces blocks is Garbage,
  // not BadRefusal.
  if (reply.Magic != kDecoderReplyMagic || reply.Kind != uint32_t(TDecoderJobKind::Rows) ||
      reply.ExifBytes != 0 || reply.IccBytes != 0 || reply.PhotoBytes != 0)
    return TRowsReplyCheck::Garbage;
  if (reply.Error != uint32_t(TImageLoadError::None)) {
    // The range test takes OutOfMemory as the highest error value; one added after it would be
    // refused here.
    if (reply.Error > uint32_t(TImageLoadError::OutOfMemory) || reply.MessageBytes == 0 ||
        reply.MessageBytes > kDecoderMessageMax)
      return TRowsReplyCheck::BadRefusal;
    return TRowsReplyCheck::Holds;
  }
  // The product is taken in 64 bits: in 32 bits, 65536 x 65536 would wrap to 0 and pass.
  if (reply.Width == 0 || reply.Height == 0 || reply.MessageBytes != 0 || reply.Width != reply.WidthOrig ||
      reply.Height != reply.HeightOrig || uint64_t(reply.Width) * reply.Height > kMaxImagePixels)
    return TRowsReplyCheck::Garbage;
  return TRowsReplyCheck::Holds;
}

std::optional<TDecodedReply> ReadDecoderReply(const TDecoderReply& reply, const uint8_t* memory,
                                              uint64_t memoryBytes, bool reduce, uint32_t maxSide,
                                              const TReplyPixels& adopt) {
  if (reply.Magic != kDecoderReplyMagic || reply.Kind != uint32_t(TDecoderJobKind::Picture))
    return std::nullopt;
  // Every count is bounded first, so the sums below cannot wrap.
  if (reply.ExifBytes > kMaxExifBytes || reply.IccBytes > kMaxIccProfileBytes ||
      reply.MessageBytes > kDecoderMessageMax || reply.PhotoBytes > kMaxImagePixels * 4)
    return std::nullopt;
  const uint64_t pixelBytes = uint64_t(reply.Width) * reply.Height * 4;
  if (pixelBytes > kMaxImagePixels * 4) return std::nullopt;
  // The gap before the working pixels counts towards the fit below: 48,000,000 photo bytes put
  // them at 48,037,888, no photo puts them at 0.
  const uint64_t pixelsAt = DecoderMemoryAligned(reply.PhotoBytes);
  if (pixelsAt + pixelBytes + reply.ExifBytes + reply.IccBytes + reply.MessageBytes > memoryBytes)
    return std::nullopt;
  // Does no bounds check of its own; it relies on the sum above having fitted memoryBytes.
  const auto bytes = [&](uint64_t at, uint64_t count) {
    return std::string(reinterpret_cast<const char*>(memory) + at, size_t(count));
  };
  const auto pixels = [&](uint64_t at, int w, int h) {
    TBitmap32 bitmap;
    const size_t count = size_t(w) * size_t(h);
    if (adopt) {
      bitmap.Adopt(w, h, adopt(at, count));
    } else {
      bitmap.SetSize(w, h);
      std::memcpy(bitmap.Bits(), memory + at, count * 4);
    }
    return bitmap;
  };

  TDecodedReply result;
  if (reply.Error != uint32_t(TImageLoadError::None)) {
    // With all the other counts zero, the message lies at offset 0, where it is read below.
    if (reply.Error > uint32_t(TImageLoadError::OutOfMemory) || pixelBytes != 0 || reply.PhotoBytes != 0 ||
        reply.ExifBytes != 0 || reply.IccBytes != 0 || reply.MessageBytes == 0)
      return std::nullopt;
    result.Refusal.emplace(TImageLoadError(reply.Error), bytes(0, reply.MessageBytes), reply.WidthOrig,
                           reply.HeightOrig);
    return result;
  }

  if (reply.WidthOrig == 0 || reply.HeightOrig == 0 || reply.MessageBytes != 0 ||
      uint64_t(reply.WidthOrig) * reply.HeightOrig > kMaxImagePixels ||
      (!reduce && (reply.WidthOrig > maxSide || reply.HeightOrig > maxSide)))
    return std::nullopt;
  // For example, 0x21 gives 2 across and 1 down; 0x44 is refused because 4 * 4 exceeds 8.
  const int across = int(reply.ChromaSampling >> 4), down = int(reply.ChromaSampling & 15);
  const auto factor = [](int f) { return f == 1 || f == 2 || f == 4; };
  if (reply.ChromaSampling > 0xFF || !factor(across) || !factor(down) || across * down > 8)
    return std::nullopt;
  TLoadedImage image;
  image.WidthOrig = reply.WidthOrig;
  image.HeightOrig = reply.HeightOrig;
  image.SpotScale = WorkingScale(reply.WidthOrig, reply.HeightOrig);
  int w = int(reply.WidthOrig), h = int(reply.HeightOrig);
  if (reduce && image.SpotScale <= 1.0) WorkingSize(reply.WidthOrig, reply.HeightOrig, image.SpotScale, w, h);
  // The memory check used the reply's Width and Height, while the pixels are read with w and h;
  // this equality makes that check cover the read.
  if (reply.Width != uint32_t(w) || reply.Height != uint32_t(h)) return std::nullopt;
  // The full-size picture comes only with a reduced one, and at the original size.
  if (reply.PhotoBytes != 0) {
    const bool reduced = reply.Width != reply.WidthOrig || reply.Height != reply.HeightOrig;
    // The photo is read by its original size, so PhotoBytes must equal that size exactly for the
    // read to stay within the checked range.
    if (!reduced || reply.PhotoBytes != uint64_t(reply.WidthOrig) * reply.HeightOrig * 4) return std::nullopt;
    image.Photo = std::make_shared<const TBitmap32>(pixels(0, int(reply.WidthOrig), int(reply.HeightOrig)));
  }
  image.Bitmap = pixels(pixelsAt, w, h);
  image.Metadata.Exif = bytes(pixelsAt + pixelBytes, reply.ExifBytes);
  image.Metadata.IccProfile = bytes(pixelsAt + pixelBytes + reply.ExifBytes, reply.IccBytes);
  image.Metadata.ChromaSampling = TChromaSampling{uint8_t(across), uint8_t(down)};
  result.Image = std::move(image);
  return result;
}
