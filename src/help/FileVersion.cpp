/*
 * Finds the version note through an executable's section table and renders its four numbers with a
 * format string. Sto_GetFmtFileVersion drives it: ReadVersionNote walks the section headers and
 * loads note sections, FindVersionNote scans the loaded bytes, and FormatVersion fills in the
 * parts. ReadIdent has to succeed before other fields are read, because it sets the word size and
 * byte order that the later offsets and Decode depend on. A search that finds nothing comes out as
 * the empty text.
 */
#include "help/FileVersion.h"

#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t kSectionTypeNote = 7;
// A note section bigger than this is not ours; it is not read.
constexpr uint64_t kMaxNoteSection = 1 << 20;

// Reads fixed-size fields of an ELF file in its byte order and word size; every read checks the
// file's bounds, so that a damaged file ends the search instead of the program.
class TElfReader {
 public:
  explicit TElfReader(const std::string& fileName) : FFile(fileName, std::ios::binary) {
    if (!FFile) return;
    FFile.seekg(0, std::ios::end);
    const std::streamoff size = FFile.tellg();
    FSize = size > 0 ? uint64_t(size) : 0;
  }

  // Reads the identification; false when the file is no 32- or 64-bit ELF file.
  bool ReadIdent() {
    std::array<unsigned char, 16> ident{};
    if (!Bytes(0, ident.data(), ident.size())) return false;
    // The literal is split because a hex escape takes in every hex digit after it, so the E of ELF
    // would become part of the number.
    if (std::memcmp(ident.data(),
                    "\x7f"
                    "ELF",
                    4) != 0)
      return false;
    // Byte 4 gives the word size (1 for 32 bits, 2 for 64), byte 5 the byte order (1
    // little-endian, 2 big-endian).
    if (ident[4] != 1 && ident[4] != 2) return false;
    if (ident[5] != 1 && ident[5] != 2) return false;
    F64 = ident[4] == 2;
    FBigEndian = ident[5] == 2;
    return true;
  }
  bool Is64() const { return F64; }
  uint64_t Size() const { return FSize; }

  bool Bytes(uint64_t at, void* out, uint64_t n) {
    // Subtracting only once at is known to lie within the file keeps a huge offset or length from
    // wrapping round and passing the check.
    if (!FFile || at > FSize || n > FSize - at) return false;
    FFile.seekg(std::streamoff(at));
    FFile.read(static_cast<char*>(out), std::streamsize(n));
    return bool(FFile);
  }
  std::optional<uint64_t> Word(uint64_t at, int bytes) {
    unsigned char b[8];
    if (!Bytes(at, b, uint64_t(bytes))) return std::nullopt;
    return Decode(b, bytes);
  }
  uint64_t Decode(const unsigned char* b, int bytes) const {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      // Takes the most significant byte first: little-endian 01 02 00 00 is read from index 3 down
      // to 0 and gives 0x0201.
      const int k = FBigEndian ? i : bytes - 1 - i;
      v = (v << 8) | b[k];
    }
    return v;
  }

 private:
  std::ifstream FFile;
  uint64_t FSize = 0;
  bool F64 = false;
  bool FBigEndian = false;
};

// Looks for our note in one note section's bytes.
std::optional<std::array<uint32_t, 4>> FindVersionNote(const TElfReader& elf,
                                                       const std::vector<unsigned char>& s) {
  auto align4 = [](uint64_t n) { return (n + 3) & ~uint64_t(3); };
  uint64_t at = 0;
  while (s.size() >= 12 && at <= s.size() - 12) {
    const uint64_t nameSize = elf.Decode(&s[at], 4);
    const uint64_t descSize = elf.Decode(&s[at + 4], 4);
    const uint64_t type = elf.Decode(&s[at + 8], 4);
    const uint64_t name = at + 12;
    // Name and descriptor are each padded to 4 bytes: a note at 0 with an 8-byte name has its
    // descriptor at 20 and, if that is 16 bytes long, the next note at 36.
    const uint64_t desc = name + align4(nameSize);
    if (desc > s.size() || align4(descSize) > s.size() - desc) return std::nullopt;
    if (type == kVersionNoteType && nameSize == sizeof kVersionNoteOwner && descSize == 16 &&
        std::memcmp(&s[name], kVersionNoteOwner, sizeof kVersionNoteOwner) == 0) {
      std::array<uint32_t, 4> parts{};
      for (int i = 0; i < 4; ++i) parts[i] = uint32_t(elf.Decode(&s[desc + 4 * i], 4));
      return parts;
    }
    at = desc + align4(descSize);
  }
  return std::nullopt;
}

std::optional<std::array<uint32_t, 4>> ReadVersionNote(const std::string& fileName) {
  TElfReader elf(fileName);
  if (!elf.ReadIdent()) return std::nullopt;
  const bool is64 = elf.Is64();
  const int addr = is64 ? 8 : 4;
  const auto shoff = elf.Word(is64 ? 0x28 : 0x20, addr);
  const auto shentsize = elf.Word(is64 ? 0x3a : 0x2e, 2);
  const auto shnum = elf.Word(is64 ? 0x3c : 0x30, 2);
  if (!shoff || !shentsize || !shnum) return std::nullopt;
  if (*shentsize < uint64_t(is64 ? 0x40 : 0x28)) return std::nullopt;
  for (uint64_t i = 0; i < *shnum; ++i) {
    const uint64_t header = *shoff + i * *shentsize;
    const auto type = elf.Word(header + 4, 4);
    if (!type) return std::nullopt;
    if (*type != kSectionTypeNote) continue;
    const auto offset = elf.Word(header + (is64 ? 0x18 : 0x10), addr);
    const auto size = elf.Word(header + (is64 ? 0x20 : 0x14), addr);
    // The size is tested before the buffer is allocated; a section that is too big or unreadable
    // is passed over, since a later one may still hold the note.
    if (!offset || !size || *size > kMaxNoteSection) continue;
    std::vector<unsigned char> bytes(*size);
    if (!elf.Bytes(*offset, bytes.data(), *size)) continue;
    if (auto parts = FindVersionNote(elf, bytes)) return parts;
  }
  return std::nullopt;
}

// With parts 1, 2, 0, 0 the format "v%d.%d%%" gives "v1.2%": parts left over are dropped, a "%d"
// beyond the fourth adds nothing, and a lone '%' is copied.
std::string FormatVersion(const std::string& fmt, const std::array<uint32_t, 4>& parts) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == 'd') {
      out += next < parts.size() ? std::to_string(parts[next++]) : std::string();
      ++i;
    } else if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += fmt[i];
    }
  }
  return out;
}

}  // namespace

std::string Sto_GetFmtFileVersion(const std::string& FileName, const std::string& Fmt) {
  const auto parts = ReadVersionNote(FileName);
  return parts ? FormatVersion(Fmt, *parts) : std::string();
}
