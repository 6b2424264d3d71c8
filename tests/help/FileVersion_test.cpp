/*
 * Checks how Sto_GetFmtFileVersion reads a version stamp from an ELF file's note section and puts
 * it into a format text. Small ELF images are built byte by byte in memory, written to a sandbox
 * and read back, so both word sizes and byte orders are covered on one machine. The built program
 * itself is read as well, against the project's version. The refusals start from an image that is
 * read correctly and change one thing, so an empty result can be put down to that change.
 */
#include "help/FileVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "support/Sandbox.h"

namespace {

// The smallest ELF file that holds one note section: the file header, then the note, then the
// section table (an empty first entry and the note section), in the given word size and byte order.
std::string ElfWithNote(bool is64, bool bigEndian, const std::string& owner, uint32_t type,
                        const std::vector<uint32_t>& version) {
  auto put = [&](std::string& s, uint64_t v, int bytes) {
    // Big-endian output starts with the highest byte: 0x0102 in two bytes shifts by 8, then 0,
    // giving 01 02; little-endian gives 02 01.
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
      s.push_back(char((v >> shift) & 0xff));
    }
  };
  const int addr = is64 ? 8 : 4;
  const uint64_t headerSize = is64 ? 64 : 52;
  std::string note;
  std::string name = owner + '\0';
  put(note, name.size(), 4);
  put(note, 4 * version.size(), 4);
  put(note, type, 4);
  // The size field above holds the unpadded length with its NUL, while the version words must
  // start on a 4-byte boundary: "Other" is stored as 6 but takes 8 bytes.
  name.resize((name.size() + 3) & ~size_t(3), '\0');
  note += name;
  for (uint32_t v : version) put(note, v, 4);
  const uint64_t shoff = headerSize + note.size();

  // Split in two because E is a hex digit and would otherwise be read as part of the \x7f escape.
  std::string f =
      "\x7f"
      "ELF";
  f.push_back(is64 ? 2 : 1);
  f.push_back(bigEndian ? 2 : 1);
  f.push_back(1);
  f.resize(16, '\0');
  put(f, 2, 2);     // e_type: executable
  put(f, 62, 2);    // e_machine
  put(f, 1, 4);     // e_version
  put(f, 0, addr);  // e_entry
  put(f, 0, addr);  // e_phoff
  put(f, shoff, addr);
  put(f, 0, 4);  // e_flags
  put(f, headerSize, 2);
  put(f, 0, 2);  // e_phentsize
  put(f, 0, 2);  // e_phnum
  // Must equal the bytes that section() writes below: 16 + 6 * 8 = 64, or 16 + 6 * 4 = 40.
  put(f, is64 ? 64 : 40, 2);
  put(f, 2, 2);  // e_shnum
  put(f, 0, 2);  // e_shstrndx
  f += note;
  auto section = [&](uint32_t shType, uint64_t offset, uint64_t size) {
    put(f, 0, 4);  // sh_name
    put(f, shType, 4);
    put(f, 0, addr);  // sh_flags
    put(f, 0, addr);  // sh_addr
    put(f, offset, addr);
    put(f, size, addr);
    put(f, 0, 4);  // sh_link
    put(f, 0, 4);  // sh_info
    put(f, 4, addr);
    put(f, 0, addr);  // sh_entsize
  };
  section(0, 0, 0);
  // Type 7 is SHT_NOTE; the note follows the file header directly, so its offset is the header's
  // size.
  section(7, headerSize, note.size());
  return f;
}

TEST(StoGetFmtFileVersion, ReadsTheStampInEveryWordSizeAndByteOrder) {
  TSandbox box;
  for (bool is64 : {true, false})
    for (bool big : {false, true}) {
      const std::string file =
          box.Write("prog", ElfWithNote(is64, big, "Kosmara", kVersionNoteType, {1, 2, 3, 4}));
      EXPECT_EQ(Sto_GetFmtFileVersion(file, "%d.%d.%d.%d"), "1.2.3.4") << is64 << big;
    }
  const std::string file =
      box.Write("prog", ElfWithNote(true, false, "Kosmara", kVersionNoteType, {7, 0, 65536, 9}));
  // The %% gives a plain percent sign and uses up no part; the fifth %d has no part left and gives
  // nothing.
  EXPECT_EQ(Sto_GetFmtFileVersion(file, "v%d-%d (%d) %%d %d%d"), "v7-0 (65536) %d 9");
  EXPECT_EQ(Sto_GetFmtFileVersion(file, "%s %x"), "%s %x");
}

TEST(StoGetFmtFileVersion, TheProgramCarriesTheProjectVersion) {
  // The build's version has three parts; the fourth is 0.
  EXPECT_EQ(Sto_GetFmtFileVersion(std::string(KOSMARA_BIN_DIR) + "/kosmara", "%d.%d.%d.%d"),
            std::string(KOSMARA_VERSION) + ".0");
}

TEST(StoGetFmtFileVersion, FilesWithoutAStampGiveTheEmptyText) {
  TSandbox box;
  std::ifstream program(std::string(KOSMARA_BIN_DIR) + "/kosmara", std::ios::binary);
  std::stringstream bytes;
  bytes << program.rdbuf();
  const std::string elf = ElfWithNote(true, false, "Kosmara", kVersionNoteType, {1, 2, 3, 4});
  std::string tableBeyondFile = elf;
  // Top byte of the low 32 bits: the offset goes from 100 (64 + 36) to 0x7f000064.
  tableBeyondFile[0x28 + 3] = char(0x7f);  // e_shoff
  std::string noteRunsOff = elf;
  // The length goes from 16 to 64 bytes, in a section of 36.
  noteRunsOff[64 + 4] = char(0x40);  // descsz far beyond the section
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"missing file", box.File("none")},
      {"this test program", "/proc/self/exe"},
      {"text file", box.Write("a.txt", "hello\n")},
      {"empty file", box.Write("empty", "")},
      {"program cut after its header", box.Write("cut", bytes.str().substr(0, 100))},
      {"other owner", box.Write("o", ElfWithNote(true, false, "Other", kVersionNoteType, {1, 2, 3, 4}))},
      {"other type", box.Write("t", ElfWithNote(true, false, "Kosmara", 1, {1, 2, 3, 4}))},
      {"three parts", box.Write("3", ElfWithNote(true, false, "Kosmara", kVersionNoteType, {1, 2, 3}))},
      {"section table beyond the file", box.Write("h", tableBeyondFile)},
      {"note beyond its section", box.Write("n", noteRunsOff)},
  };
  for (const auto& c : cases) EXPECT_EQ(Sto_GetFmtFileVersion(c.file, "%d.%d.%d.%d"), "") << c.name;
}

}  // namespace
