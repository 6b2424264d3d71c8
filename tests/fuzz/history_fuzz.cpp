// Arbitrary bytes as a history file: the read of state 0, and for a picture that was read, the
// state written again and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "document/History.h"
#include "fuzz/FuzzFolder.h"
#include "platform/core/Bitmap32.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzFolder& folder = TFuzzFolder::Get();
  const THistory history(folder.Path());
  folder.Write("KOSMtmpBMP0.bmp", std::string_view(reinterpret_cast<const char*>(data), size));
  TBitmap32 picture;
  picture.SetSize(2, 3);
  const TBitmap32 before = picture;
  try {
    history.ReadState(0, picture);
  } catch (const std::runtime_error&) {
    // A refused file leaves the picture as it was.
    Check(picture.Width() == before.Width() && picture.Height() == before.Height());
    return 0;
  }
  history.WriteState(1, picture);
  TBitmap32 again;
  history.ReadState(1, again);
  Check(again.Width() == picture.Width() && again.Height() == picture.Height());
  const size_t pixels = size_t(picture.Width()) * size_t(picture.Height());
  for (size_t i = 0; i < pixels; ++i) Check(again.Bits()[i] == picture.Bits()[i]);
  return 0;
}
