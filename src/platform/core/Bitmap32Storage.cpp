/*
 * Keeps FData and FSize describing the current pixels, whether they sit in FOwn or in adopted
 * memory held alive by FRelease, so readers need not know which. Replacing the contents also drops
 * or replaces FRelease, which runs the release function once its last holder is gone.
 */
#include "platform/core/Bitmap32Storage.h"

#include <utility>

TBitmap32Storage TBitmap32Storage::Adopt(TColor32* pixels, size_t count, std::function<void()> release) {
  TBitmap32Storage storage;
  storage.FRelease = std::shared_ptr<void>(pixels, [release = std::move(release)](void*) {
    if (release) release();
  });
  storage.FData = pixels;
  storage.FSize = count;
  return storage;
}

// FOwn is declared before FData and so is filled first; FData can then take its address.
TBitmap32Storage::TBitmap32Storage(const TBitmap32Storage& other)
    : FOwn(other.FData, other.FData + other.FSize), FData(FOwn.data()), FSize(other.FSize) {}

TBitmap32Storage& TBitmap32Storage::operator=(const TBitmap32Storage& other) {
  if (&other == this) return *this;
  FRelease.reset();
  FOwn.assign(other.FData, other.FData + other.FSize);
  FData = FOwn.data();
  FSize = other.FSize;
  return *this;
}

// A moved vector hands over its buffer, so the FData taken from other stays valid.
TBitmap32Storage::TBitmap32Storage(TBitmap32Storage&& other) noexcept
    : FOwn(std::move(other.FOwn)),
      FRelease(std::move(other.FRelease)),
      FData(std::exchange(other.FData, nullptr)),
      FSize(std::exchange(other.FSize, 0)) {}

TBitmap32Storage& TBitmap32Storage::operator=(TBitmap32Storage&& other) noexcept {
  if (&other == this) return *this;
  FOwn = std::move(other.FOwn);
  FRelease = std::move(other.FRelease);
  FData = std::exchange(other.FData, nullptr);
  FSize = std::exchange(other.FSize, 0);
  return *this;
}

void TBitmap32Storage::Allocate(size_t count) {
  FRelease.reset();
  FOwn.assign(count, 0);
  FData = FOwn.data();
  FSize = count;
}

void TBitmap32Storage::AssignOwn(std::vector<TColor32>&& pixels) {
  FRelease.reset();
  FOwn = std::move(pixels);
  FData = FOwn.data();
  FSize = FOwn.size();
}
