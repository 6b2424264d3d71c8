/*
 * Streams a decoded picture from the helper process, a band of rows at a time, under one deadline.
 * The constructor blocks until the reply has come and passed its check, so a refusal is thrown
 * there and the sizes are known before a row is asked for. Row refills a single buffer as the
 * caller moves down the picture, and ReadSome enforces the deadline for every read from the
 * channel.
 */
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

TDecoderRows::TDecoderRows(TDecoderPool& pool, const std::string& path, int fd)
    : FJob(pool, path, TDecoderJob::TRows{fd}) {
  TDecoderReply reply;
  ReadExactly(&reply, sizeof reply);
  const TRowsReplyCheck check = CheckRowsReply(reply);
  if (check == TRowsReplyCheck::Garbage) Refuse("the decoder's rows do not hold");
  if (check == TRowsReplyCheck::BadRefusal) Refuse("the decoder's reply does not hold");
  if (reply.Error != uint32_t(TImageLoadError::None)) {
    std::string message(size_t(reply.MessageBytes), '\0');
    ReadExactly(message.data(), message.size());
    ExpectEnd();
    throw EImageLoad(TImageLoadError(reply.Error), message, reply.WidthOrig, reply.HeightOrig);
  }
  FWidth = reply.Width;
  FHeight = reply.Height;
  // Whole rows that fit a band: 6000 pixels take 24000 bytes, so 1048576 / 24000 gives 43. A row
  // larger than a band still gives 1. Neither size may be 0 here.
  FBandRows = uint32_t(std::clamp<size_t>(kBandBytes / (size_t(FWidth) * sizeof(TColor32)), 1, FHeight));
}

void TDecoderRows::Refuse(const std::string& why) {
  // It may be waiting to write more: it is not waited for.
  FJob.Kill(TDecoderFailure::Crashed);
  throw FJob.Crashed(why);
}

size_t TDecoderRows::ReadSome(void* to, size_t bytes) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(FJob.Deadline() -
                                                                            std::chrono::steady_clock::now())
                          .count();
    // A remainder under one millisecond is cut to 0 and counts as over.
    if (left <= 0) {
      FJob.Kill(TDecoderFailure::TooLong);
      FJob.Fail("the decoder took too long");
    }
    pollfd p{FJob.ReplyFd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left));
    if (ready < 0 && errno != EINTR) FJob.Fail("the decoder's rows cannot be read");
    if (ready <= 0) continue;
    const ssize_t n = ::read(FJob.ReplyFd(), to, bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) FJob.Fail("the decoder's rows cannot be read");
    return size_t(n);
  }
}

void TDecoderRows::ReadExactly(void* to, size_t bytes) {
  char* at = static_cast<char*>(to);
  while (bytes > 0) {
    const size_t n = ReadSome(at, bytes);
    if (n == 0) FJob.Fail("the decoder's rows are incomplete");
    at += n;
    bytes -= n;
  }
}

void TDecoderRows::ExpectEnd() {
  char extra;
  if (ReadSome(&extra, 1) != 0) Refuse("the decoder handed on more than the picture");
  FJob.WaitForCleanEnd();
}

// The pointer holds until the next band overwrites the buffer. With 100 rows and bands of 43, the
// bands start at rows 0, 43 and 86, and a new one may only be entered at its first row.
const TColor32* TDecoderRows::Row(uint32_t y) {
  if (y >= FHeight || y < FFirst) throw FJob.Crashed("rows were asked for out of order");
  if (FCount == 0 || y >= FFirst + FCount) {
    FFirst += FCount;
    if (y != FFirst) throw FJob.Crashed("rows were asked for out of order");
    FCount = std::min(FBandRows, FHeight - FFirst);
    FBand.resize(size_t(FCount) * FWidth);
    ReadExactly(FBand.data(), FBand.size() * sizeof(TColor32));
    // Checked before the last band is handed out, so a caller that gets the final row knows that
    // the helper ended well.
    if (FFirst + FCount == FHeight) ExpectEnd();
  }
  return FBand.data() + size_t(y - FFirst) * FWidth;
}
