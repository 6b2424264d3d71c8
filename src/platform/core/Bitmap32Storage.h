#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Color32.h"

// The pixels of a TBitmap32: a buffer of its own, or memory adopted from elsewhere (such as a
// mapping of shared memory) that a release function gives back once no storage holds it any more.
// A copy is always a buffer of its own.
class TBitmap32Storage {
 public:
  TBitmap32Storage() = default;
  // count pixels at pixels, writable, valid until release is called (once, when the last storage
  // moved from this one is destroyed or replaced).
  static TBitmap32Storage Adopt(TColor32* pixels, size_t count, std::function<void()> release);

  TBitmap32Storage(const TBitmap32Storage& other);
  TBitmap32Storage& operator=(const TBitmap32Storage& other);
  TBitmap32Storage(TBitmap32Storage&& other) noexcept;
  TBitmap32Storage& operator=(TBitmap32Storage&& other) noexcept;
  ~TBitmap32Storage() = default;

  // count pixels of 0 in a buffer of its own; an own buffer's memory is reused where it is large
  // enough, an adopted one is released.
  void Allocate(size_t count);
  // A buffer of its own with these pixels.
  void AssignOwn(std::vector<TColor32>&& pixels);

  TColor32* Data() const { return FData; }
  size_t Size() const { return FSize; }
  bool Adopted() const { return FRelease != nullptr; }

 private:
  std::vector<TColor32> FOwn;
  std::shared_ptr<void> FRelease;  // for adopted memory: calls the release function
  TColor32* FData = nullptr;
  size_t FSize = 0;
};
