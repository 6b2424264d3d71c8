// LoadImageFile on arbitrary bytes (see ImageFuzzInput.h): the file is written under the extension
// the first byte picks and decoded through FreeImage as a picture chosen in the open dialog is.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/ImageFuzzInput.h"
#include "image/ImageLoader.h"

namespace {

std::string Folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kosmara-image-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data())) std::abort();
  Folder = pattern + "/";
  // Pictures of up to 16 megapixels: larger ones take the same paths, only slower.
  SetImageMemoryCeiling(uint64_t(64) << 20);
  std::atexit([] { ::rmdir(Folder.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string path = Folder + "picture" + ImageFuzzExtension(data[0]);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  }
  try {
    LoadImageFile(path);
  } catch (const EImageLoad&) {
  }
  ::unlink(path.c_str());
  return 0;
}
