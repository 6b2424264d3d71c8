// Arbitrary bytes as the EXIF block of an opened JPEG, made to describe a saved picture: never
// longer than it was, and a second pass changes nothing; laid out anew to fit a JPEG segment, a
// second layout is the same. Its camera's and author's words read alike from a TIFF file that
// was given them, and a TIFF structure given them twice is given them once.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/ImageMetadata.h"
#include "image/TiffTextTags.h"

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
  std::vector<TTiffText> words = ExifTextTags(exif);
  // Into a TIFF structure with an empty first directory, then read back: the same words.
  words.erase(std::unique(words.begin(), words.end(),
                          [](const TTiffText& a, const TTiffText& b) { return a.Tag == b.Tag; }),
              words.end());
  const std::string empty("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);
  const std::string tiff = WithTiffTextTags(empty, words);
  Check(ExifTextTags(std::string("Exif\0\0", 6) + tiff) == words);
  Check(WithTiffTextTags(tiff, words) == tiff);
  return 0;
}
