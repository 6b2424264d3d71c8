#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "decoder/DecoderJob.h"
#include "image/PictureRows.h"

// The picture of a file at its stored size, decoded by the decoder program and handed on as rows
// through its reply channel while it decodes (a Rows job, see DecoderProtocol.h): rows are
// read a band at a time as they are asked for, into one buffer, so that neither the picture nor
// shared memory of its size exists. Everything the helper sends is untrusted: the reply must
// hold, the rows must come in full and nothing after them, and the helper must end with 0 before
// the last row is handed on. A short stream, a crash, garbage, the processor-time limit or the
// wall-clock limit (both DecoderLimits, counted from the start) throw EDecoderProcess.
class TDecoderRows : public TPictureRows {
 public:
  // Starts the job with a helper of pool and waits for the reply. Throws EImageLoad (Unreadable)
  // when the file cannot be opened, the helper's refusal as the EImageLoad it was there,
  // EDecoderProcess as above. fd: the file already open for reading, handed to the helper in
  // place of opening path (which then names it), or -1. The pool must outlive the rows.
  TDecoderRows(TDecoderPool& pool, const std::string& path, int fd = -1);

  uint32_t Width() const override { return FWidth; }
  uint32_t Height() const override { return FHeight; }
  const TColor32* Row(uint32_t y) override;

  pid_t Pid() const { return FJob.Pid(); }

 private:
  // Reads up to bytes into to from the reply channel once something can be read, waiting up to
  // the deadline (then the helper is ended and TooLong thrown); 0 when the channel has ended.
  size_t ReadSome(void* to, size_t bytes);
  // Reads bytes into to; throws as above when the channel ends first.
  void ReadExactly(void* to, size_t bytes);
  // Ends the helper and throws Crashed with why: what it sent does not hold.
  [[noreturn]] void Refuse(const std::string& why);
  // After the last row: the channel must end and the helper with 0.
  void ExpectEnd();

  TDecoderJob FJob;
  uint32_t FWidth = 0, FHeight = 0;
  uint32_t FBandRows = 1;           // rows read at a time
  uint32_t FFirst = 0, FCount = 0;  // the rows in FBand
  std::vector<TColor32> FBand;
};
