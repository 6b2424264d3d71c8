#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// A JPEG of three components (YCbCr or RGB) decoded with libjpeg row by row, exactly as
// FreeImage's JPEG loader decodes it with JPEG_ACCURATE (accurate integer transform, subsampled
// colour smoothed as libjpeg does by default): rows top first, every pixel blue, green, red. libjpeg's
// messages go where FreeImage's loader sends them (LastFreeImageMessage, after PrepareFreeImage); an error
// ends the decoding as it ends FreeImage's, a warning does not (data that ends early is filled in
// by libjpeg, and the picture opens).
class TJpegRowReader {
 public:
  // The file's bytes, which must stay valid while the reader lives.
  TJpegRowReader(const uint8_t* bytes, size_t size);
  ~TJpegRowReader();
  TJpegRowReader(const TJpegRowReader&) = delete;
  TJpegRowReader& operator=(const TJpegRowReader&) = delete;

  // Reads the header and starts decoding. False when libjpeg fails or the picture does not have
  // three components; nothing more can be read then.
  bool Start();
  unsigned Width() const;
  unsigned Height() const;
  // The next rows, at most count of them, into rows (Width() * 3 bytes each, one after the
  // other): the number decoded, 0 when all rows were read or libjpeg failed.
  unsigned ReadRows(uint8_t* rows, unsigned count);
  // After the last row: libjpeg reads the rest of the data, as FreeImage has it do. False when it
  // fails.
  bool Finish();

 private:
  struct TState;  // libjpeg's structures, which must not move
  std::unique_ptr<TState> FState;
  bool FFailed = false;
};
