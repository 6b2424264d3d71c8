#pragma once
#include <memory>

#include "image/InProcessSource.h"

// A picture source for tests that change how pictures are decoded while a document or window
// lives: it hands every call on to the source in use, in this process unless told otherwise.
class TSwitchableSource : public TPictureSource {
 public:
  explicit TSwitchableSource(TPictureSourceOptions inProcess = {}) : FInProcess(inProcess) {}

  // From now on through source (which outlives its use), or in this process when null.
  void Use(TPictureSource* source) { FSource = source ? source : &FInProcess; }

  TLoadedImage Working(const std::string& path) override { return FSource->Working(path); }
  TLoadedImage AsStored(const std::string& path, uint32_t maxSide = UINT32_MAX) override {
    return FSource->AsStored(path, maxSide);
  }
  std::unique_ptr<TPictureRows> FullSizeRows(const std::string& path, int fd = -1) override {
    return FSource->FullSizeRows(path, fd);
  }

 private:
  TInProcessSource FInProcess;
  TPictureSource* FSource = &FInProcess;
};
