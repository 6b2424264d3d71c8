#pragma once
#include <functional>

#include "decoder/DecoderJob.h"
#include "decoder/DecoderPool.h"
#include "image/PictureSource.h"

// Pictures decoded by the decoder program, each in a job of its own with a helper of the pool:
// photographs and product pictures as Picture jobs, the photograph read again for saving as a
// Rows job (TDecoderRows, waited for without a dialog within the same limits). A missing helper
// is an EDecoderProcess (Missing), never a decoding in this process.
class TDecoderSource : public TPictureSource {
 public:
  // Waits for a Picture job until it is over (TDecoderJob::Finish true, or Kill), e.g. with a
  // progress dialog; the job's blocking Wait ends what it leaves.
  using TWaiter = std::function<void(TDecoderJob& job)>;

  // pool: outlives this source. waiter: none for the job's own blocking wait.
  explicit TDecoderSource(TDecoderPool& pool, TPictureSourceOptions options = {}, TWaiter waiter = {});

  TLoadedImage Working(const std::string& path) override;
  TLoadedImage AsStored(const std::string& path, uint32_t maxSide = UINT32_MAX) override;
  std::unique_ptr<TPictureRows> FullSizeRows(const std::string& path, int fd = -1) override;

 private:
  TLoadedImage Decode(const std::string& path, TDecoderJob::TPicture picture);

  TDecoderPool& FPool;
  TPictureSourceOptions FOptions;
  TWaiter FWaiter;
};
