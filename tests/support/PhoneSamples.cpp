#include "support/PhoneSamples.h"

#include <stdexcept>

#include "support/PictureFiles.h"
#include "support/Sandbox.h"

std::string PhoneSampleBytes(const std::string& name) {
  const std::string bytes = FileBytes(DataDir() + "../tests/fuzz/corpus/image/" + name);
  if (bytes.empty()) throw std::runtime_error("no corpus sample " + name);
  return bytes.substr(1);
}

std::string WritePhoneSample(const TSandbox& box, const std::string& name, const std::string& file) {
  return box.Write(file, PhoneSampleBytes(name));
}

TBitmap32 SampleQuarters(const TSampleColours& colours) {
  TBitmap32 bitmap;
  bitmap.SetSize(24, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      bitmap.ScanLine(y)[x] = x == 0  ? 0xFF000000u
                              : y < 8 ? (x < 12 ? colours.TopLeft : colours.TopRight)
                                      : (x < 12 ? colours.BottomLeft : colours.BottomRight);
  return bitmap;
}
