#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/PictureRows.h"
#include "platform/core/Files.h"

// The picture of a file at its stored size, decoded in this process by ReadImageRowsFromFd on a
// thread of its own while the rows are consumed: the decoder runs a few bands ahead (each band
// copied into one of a few buffers used again and again), so the whole picture never exists here
// unless the reader itself holds it.
class TInProcessRows : public TPictureRows {
 public:
  // Opens path (or takes a duplicate of fd, the file already open: path then names it) and starts
  // decoding; returns once the picture's size is known. Throws EImageLoad as LoadImageFileAsStored
  // does when the file cannot be opened or is refused.
  explicit TInProcessRows(const std::string& path, int fd = -1);
  // Stops the decoder where it is and waits for its thread.
  ~TInProcessRows() override;
  TInProcessRows(const TInProcessRows&) = delete;
  TInProcessRows& operator=(const TInProcessRows&) = delete;

  uint32_t Width() const override { return FWidth; }
  uint32_t Height() const override { return FHeight; }
  const TColor32* Row(uint32_t y) override;

 private:
  struct TBand {
    uint32_t First = 0, Count = 0;
    std::vector<TColor32> Pixels;
  };
  // Thrown into the decoder by its Rows callback when this object goes away.
  struct TStopped {};

  void Decode();
  void Received(uint32_t firstRow, uint32_t count, const TColor32* rows);

  std::string FPath;
  TFd FFile;
  uint32_t FWidth = 0, FHeight = 0;

  std::mutex FLock;
  std::condition_variable FChanged;
  bool FStarted = false, FEnded = false, FStop = false;
  std::exception_ptr FFailure;
  std::deque<TBand> FReady;                   // bands decoded and not yet taken
  std::vector<std::vector<TColor32>> FSpare;  // buffers of bands already consumed
  TBand FCurrent;                             // the band rows are handed from
  uint32_t FNext = 0;                         // the first row not yet received from the decoder
  std::thread FThread;
};
