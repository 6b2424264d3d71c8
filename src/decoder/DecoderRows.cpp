#include "decoder/DecoderRows.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// About this much is read at a time.
constexpr size_t kBandBytes = size_t(1) << 20;

}  // namespace

TDecoderRows::TDecoderRows(const std::string& helper, const std::string& path, const std::string& testAction,
                           int fd)
    : FProcess(helper, path, TDecoderProcess::TRowsJob{fd}, testAction) {
  TDecoderRowsHeader header;
  ReadExactly(&header, sizeof header);
  if (header.Magic != kDecoderRowsMagic) Refuse("the decoder's rows do not hold");
  if (header.Error != uint32_t(TImageLoadError::None)) {
    if (header.Error > uint32_t(TImageLoadError::OutOfMemory) || header.MessageBytes == 0 ||
        header.MessageBytes > kDecoderMessageMax)
      Refuse("the decoder's reply does not hold");
    std::string message(size_t(header.MessageBytes), '\0');
    ReadExactly(message.data(), message.size());
    ExpectEnd();
    throw EImageLoad(TImageLoadError(header.Error), message, header.Width, header.Height);
  }
  if (header.Width == 0 || header.Height == 0 || header.MessageBytes != 0 ||
      uint64_t(header.Width) * header.Height > kMaxImagePixels)
    Refuse("the decoder's rows do not hold");
  FWidth = header.Width;
  FHeight = header.Height;
  FBandRows = uint32_t(std::clamp<size_t>(kBandBytes / (size_t(FWidth) * sizeof(TColor32)), 1, FHeight));
}

void TDecoderRows::Refuse(const std::string& why) {
  // It may be waiting to write more: it is not waited for.
  FProcess.Kill(TDecoderFailure::Crashed);
  throw FProcess.Crashed(why);
}

size_t TDecoderRows::ReadSome(void* to, size_t bytes) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(FProcess.Deadline() -
                                                                            std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      FProcess.Kill(TDecoderFailure::TooLong);
      FProcess.Fail("the decoder took too long");
    }
    pollfd p{FProcess.ReplyFd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left));
    if (ready < 0 && errno != EINTR) FProcess.Fail("the decoder's rows cannot be read");
    if (ready <= 0) continue;
    const ssize_t n = ::read(FProcess.ReplyFd(), to, bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) FProcess.Fail("the decoder's rows cannot be read");
    return size_t(n);
  }
}

void TDecoderRows::ReadExactly(void* to, size_t bytes) {
  char* at = static_cast<char*>(to);
  while (bytes > 0) {
    const size_t n = ReadSome(at, bytes);
    if (n == 0) FProcess.Fail("the decoder's rows are incomplete");
    at += n;
    bytes -= n;
  }
}

void TDecoderRows::ExpectEnd() {
  char extra;
  if (ReadSome(&extra, 1) != 0) Refuse("the decoder handed on more than the picture");
  FProcess.WaitForCleanEnd();
}

const TColor32* TDecoderRows::Row(uint32_t y) {
  if (y >= FHeight || y < FFirst) throw FProcess.Crashed("rows were asked for out of order");
  if (FCount == 0 || y >= FFirst + FCount) {
    FFirst += FCount;
    if (y != FFirst) throw FProcess.Crashed("rows were asked for out of order");
    FCount = std::min(FBandRows, FHeight - FFirst);
    FBand.resize(size_t(FCount) * FWidth);
    ReadExactly(FBand.data(), FBand.size() * sizeof(TColor32));
    if (FFirst + FCount == FHeight) ExpectEnd();
  }
  return FBand.data() + size_t(y - FFirst) * FWidth;
}
