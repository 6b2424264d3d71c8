#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

// The input of image_fuzz: one byte that picks the file's extension, then the file's bytes. The
// extensions are those of the open dialog and those the loader knows a format by.
constexpr const char* kImageFuzzExtensions[] = {".bmp",  ".ico", ".jpeg", ".jpg",  ".pbm",   ".pcx", ".pgm",
                                                ".png",  ".ppm", ".tga",  ".tif",  ".targa", ".mng", ".pcd",
                                                ".wbmp", ".cut", ".heic", ".heif", ".avif",  ".webp"};
constexpr size_t kImageFuzzExtensionCount = std::size(kImageFuzzExtensions);

// The extension that selector picks (any byte value picks one).
inline const char* ImageFuzzExtension(uint8_t selector) {
  return kImageFuzzExtensions[selector % kImageFuzzExtensionCount];
}

// The input that opens file under extension (one of the table); empty when it is not there.
inline std::string ImageFuzzInput(const std::string& extension, const std::string& file) {
  for (size_t i = 0; i < kImageFuzzExtensionCount; ++i)
    if (extension == kImageFuzzExtensions[i]) return char(i) + file;
  return {};
}
