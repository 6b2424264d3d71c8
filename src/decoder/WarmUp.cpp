#include "decoder/WarmUp.h"

#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "image/ImageLoader.h"
#include "image/JpegEncoder.h"
#include "platform/core/Files.h"

namespace {

constexpr int kLargestHeapAllocation = 32 << 20;
constexpr size_t kWarmHeapBytes = size_t(24) << 20;

void KeepHeap() {
  if (::mallopt(M_MMAP_THRESHOLD, kLargestHeapAllocation) == 1) ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

void DecodeSmallJpeg() {
  TJpegPicture picture;
  picture.Width = 1100;
  picture.Height = 48;
  std::vector<uint8_t> row(size_t(picture.Width) * 3);
  picture.Row = [&](unsigned y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 7 + y * 13);
    return row.data();
  };
  // 4:2:0, as cameras write: its decoding readies the upsampling photographs need.
  TImageMetadata cameraLike;
  cameraLike.ChromaSampling = {2, 2};
  const std::string bytes = EncodeJpeg(picture, cameraLike);
  const TFd memory(::memfd_create("kosmara-warm-up", MFD_CLOEXEC));
  if (bytes.empty() || !memory.Valid() ||
      ::write(memory.Get(), bytes.data(), bytes.size()) != ssize_t(bytes.size()))
    return;
  try {
    LoadImageFromFd(memory.Get(), "warm-up.jpg", true);
  } catch (const std::exception&) {
  }
}

}  // namespace

void WarmUpDecoder() {
  KeepHeap();
  DecodeSmallJpeg();
}

void TouchHeapUntilJob(int jobFd) {
  char* block = static_cast<char*>(std::malloc(kWarmHeapBytes));
  if (!block) return;
  constexpr size_t kStep = size_t(2) << 20;
  for (size_t done = 0; done < kWarmHeapBytes; done += kStep) {
    pollfd job{jobFd, POLLIN, 0};
    if (::poll(&job, 1, 0) != 0) break;
    // Not zero: a zeroing memset of fresh memory may be left out (as calloc leaves it out).
    std::memset(block + done, 1, kStep);
  }
  // The stores must be made although the block is freed unread.
  asm volatile("" : : "r"(block) : "memory");
  std::free(block);
}
