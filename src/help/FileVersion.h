#pragma once
#include <cstdint>
#include <string>

// The build stamps the program's version into the executable as an ELF note: owner "Kosmara",
// type kVersionNoteType, four 32-bit words (major, minor, patch, tweak) in the file's byte order.
// The note lies in a section of its own, so it can be read back from the file on disk.
inline constexpr uint32_t kVersionNoteType = 0x4b56;  // "VK"
inline constexpr char kVersionNoteOwner[8] = "Kosmara";

struct TVersionNote {
  uint32_t NameSize;  // 8, the owner with its terminating zero
  uint32_t DescSize;  // 16
  uint32_t Type;
  char Name[8];
  uint32_t Version[4];
};

// The version stamped into the executable FileName, formatted with Fmt: each "%d" takes the next
// of the four parts (major, minor, patch, tweak), "%%" is a percent sign, anything else is copied.
// "%d.%d.%d.%d" gives for example "0.1.0.0". A file without a stamp, a file that is no ELF file or
// is damaged, and a missing file give the empty text.
std::string Sto_GetFmtFileVersion(const std::string& FileName, const std::string& Fmt);
