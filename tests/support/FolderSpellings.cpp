/*
 * Creates one folder per number below count, using the number's bits to choose which letters
 * become upper case.
 */
#include "support/FolderSpellings.h"

#include <cctype>

#include "platform/core/Files.h"

bool MakeFolderSpellings(const std::string& parent, const std::string& name, size_t count) {
  for (size_t variant = 0; variant < count; ++variant) {
    std::string spelling = name;
    // The bit limit bounds the shift. For "ab", variant 2 gives "aB".
    for (size_t bit = 0; bit < name.size() && bit < 64; ++bit)
      if (variant >> bit & 1) spelling[bit] = char(std::toupper(static_cast<unsigned char>(spelling[bit])));
    if (!ForceDirectories(parent + spelling)) return false;
  }
  return true;
}
