/*
 * Turns each request for a picture into a job on the shared pool: whole pictures go through
 * Decode, full-size rows through a TDecoderRows.
 */
#include "decoder/DecoderSource.h"

#include <utility>

#include "decoder/DecoderRows.h"

TDecoderSource::TDecoderSource(TDecoderPool& pool, TPictureSourceOptions options, TWaiter waiter)
    : FPool(pool), FOptions(options), FWaiter(std::move(waiter)) {}

TLoadedImage TDecoderSource::Decode(const std::string& path, TDecoderJob::TPicture picture) {
  TDecoderJob job(FPool, path, picture);
  // The waiter only passes the time until the job is over; the picture comes from Wait with or
  // without it.
  if (FWaiter) FWaiter(job);
  return job.Wait();
}

TLoadedImage TDecoderSource::Working(const std::string& path) {
  return Decode(path, {.Reduce = true, .KeepPhoto = FOptions.KeepFullSizePhoto});
}

TLoadedImage TDecoderSource::AsStored(const std::string& path, uint32_t maxSide) {
  return Decode(path, {.Reduce = false, .MaxSide = maxSide});
}

std::unique_ptr<TPictureRows> TDecoderSource::FullSizeRows(const std::string& path, int fd) {
  return std::make_unique<TDecoderRows>(FPool, path, fd);
}
