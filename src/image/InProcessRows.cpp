/*
 * Lets a consumer read a picture's rows while a second thread decodes them, the two meeting in a
 * short queue of bands. Received copies each band from the decoder into the queue and waits while
 * it is full; Row takes bands from the front and gives used buffers back for refilling. FLock
 * guards the queue, the spare buffers and the flags, and FChanged wakes whichever side is waiting.
 * Rows have to be asked for in ascending order, since a band once left is not kept.
 */
#include "image/InProcessRows.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "image/ImageLoader.h"
#include "platform/core/Files.h"

namespace {

// Bands decoded ahead of the one being consumed.
constexpr size_t kBandsAhead = 2;

EImageLoad Broken(const std::string& path, const std::string& why) {
  return EImageLoad(TImageLoadError::DecodeFailed,
                    "The file " + QuotedPath(path) + " could not be decoded: " + why + ".");
}

}  // namespace

TInProcessRows::TInProcessRows(const std::string& path, int fd) : FPath(path) {
  if (fd < 0) {
    FFile = OpenPictureFile(path);
  } else {
    // The duplicate is a descriptor of its own, but it shares its file offset with fd.
    FFile = TFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!FFile.Valid())
      throw EImageLoad(TImageLoadError::Unreadable,
                       "The file " + QuotedPath(path) + " cannot be read: " + std::strerror(errno) + ".", 0,
                       0, errno);
  }
  FThread = std::thread([this] { Decode(); });
  std::unique_lock lock(FLock);
  FChanged.wait(lock, [&] { return FStarted || FEnded; });
  if (!FStarted) {
    const std::exception_ptr failure = FFailure;
    lock.unlock();
    // A constructor that throws gets no destructor call, and destroying a joinable std::thread
    // would terminate the program.
    FThread.join();
    if (failure) std::rethrow_exception(failure);
    throw Broken(path, "the decoder handed on no picture");
  }
}

TInProcessRows::~TInProcessRows() {
  {
    std::lock_guard lock(FLock);
    FStop = true;
  }
  FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TInProcessRows::Decode() {
  TImageRowsReceiver receiver;
  receiver.Start = [this](uint32_t width, uint32_t height, const TImageMetadata&) {
    std::lock_guard lock(FLock);
    FWidth = width;
    FHeight = height;
    FStarted = true;
    FChanged.notify_all();
  };
  receiver.Rows = [this](uint32_t firstRow, uint32_t count, const TColor32* rows) {
    Received(firstRow, count, rows);
  };
  std::exception_ptr failure;
  // An exception leaving the thread's function would terminate the program, so a failure is kept
  // for the consumer's thread; TStopped counts as a normal end.
  try {
    ReadImageRowsFromFd(FFile.Get(), FPath, receiver);
  } catch (const TStopped&) {
  } catch (...) {
    failure = std::current_exception();
  }
  std::lock_guard lock(FLock);
  FFailure = failure;
  FEnded = true;
  FChanged.notify_all();
}

void TInProcessRows::Received(uint32_t firstRow, uint32_t count, const TColor32* rows) {
  std::vector<TColor32> pixels;
  {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [&] { return FStop || FReady.size() < kBandsAhead; });
    if (FStop) throw TStopped{};
    // The bands must follow one another exactly within the picture.
    if (!FStarted || firstRow != FNext || count == 0 || count > FHeight - FNext)
      throw Broken(FPath, "its rows came out of order");
    // FNext never passes FHeight, so the subtraction in the check cannot wrap: at FNext 96 of 100
    // rows, a band of 4 is taken and one of 5 refused.
    FNext += count;
    if (!FSpare.empty()) {
      pixels = std::move(FSpare.back());
      FSpare.pop_back();
    }
  }
  pixels.assign(rows, rows + size_t(count) * FWidth);
  {
    std::lock_guard lock(FLock);
    FReady.push_back(TBand{firstRow, count, std::move(pixels)});
  }
  FChanged.notify_all();
}

const TColor32* TInProcessRows::Row(uint32_t y) {
  if (y >= FHeight) throw Broken(FPath, "a row beyond the picture was asked for");
  if (FCurrent.Count == 0 || y >= FCurrent.First + FCurrent.Count) {
    std::unique_lock lock(FLock);
    // From here the decoder may refill this buffer, so pointers returned for the old band are no
    // longer valid.
    if (FCurrent.Count != 0) FSpare.push_back(std::move(FCurrent.Pixels));
    FCurrent = TBand{};
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return !FReady.empty() || FEnded; });
    // Bands queued before a failure are still handed out; the failure surfaces once the queue is
    // empty.
    if (FReady.empty()) {
      if (FFailure) std::rethrow_exception(FFailure);
      throw Broken(FPath, "the picture ended early");
    }
    FCurrent = std::move(FReady.front());
    FReady.pop_front();
    FChanged.notify_all();
    if (y < FCurrent.First || y >= FCurrent.First + FCurrent.Count)
      throw Broken(FPath, "its rows were not asked for in order");
    // The last row only once the decoder has ended without a failure.
    if (FCurrent.First + FCurrent.Count == FHeight) {
      FChanged.wait(lock, [&] { return FEnded; });
      if (FFailure) std::rethrow_exception(FFailure);
    }
  }
  if (y < FCurrent.First) throw Broken(FPath, "its rows were not asked for in order");
  // With a band starting at row 16 and a width of 100, row 20 begins at pixel 400.
  return FCurrent.Pixels.data() + size_t(y - FCurrent.First) * FWidth;
}
