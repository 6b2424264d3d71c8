// Arbitrary bytes as the EXIF block of an opened JPEG, made to describe a saved picture: never
// longer than it was, and a second pass changes nothing; laid out anew to fit a JPEG segment, a
// second layout is the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/ImageMetadata.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string exif(reinterpret_cast<const char*>(data), size);
  // A height beyond 16 bits, so that SHORT dimensions turn into LONG ones.
  const std::string saved = ExifForSavedPicture(exif, 3000, 70000);
  Check(saved.size() <= exif.size());
  Check(ExifForSavedPicture(saved, 3000, 70000) == saved);
  const std::string compact = CompactExif(saved);
  Check(compact.empty() || CompactExif(compact) == compact);
  return 0;
}
