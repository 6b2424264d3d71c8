#pragma once
#include <cstdint>
#include <string>

// The palette's integrity key: a reflected, table-driven CRC-32 over a canonical text of the
// palette file, written as eight upper-case hex digits in [Global] "Key". The generator comes
// from a program constant C, so only palettes signed for this program pass.

// (C / 5, truncating toward zero) * 3, kept to 32 bits.
uint32_t PaletteGenerator(int32_t c);
// table[b] = b shifted right eight times, XOR generator after every shift that drops a 1 bit.
void BuildCrcTable(uint32_t generator, uint32_t table[256]);
uint32_t UpdateCrc(uint32_t crc, uint8_t x, const uint32_t table[256]);
// Starts from all ones and complements the result. Bytes fed: (L >> 16) & 0xFF for a text of L
// code units, then the low 8 bits of the first L - 1 code units (the last one is not fed).
// The empty text feeds nothing and gives 0.
uint32_t StringCrc32(const std::u16string& text, uint32_t generator);

std::string WordToHex(uint16_t w);     // four upper-case hex digits
std::string CrcToHex(uint32_t value);  // eight upper-case hex digits, high word first

// Canonical text of a palette file: for every section in file order its name, then for every
// key in file order the key name and its value as TIniFile::ReadString gives it; no separators.
// Left out is the entry that holds the key: in [Global] the one named "Key" in any letter case
// (the one VerifyPaletteKey reads), in every other section any named exactly "Key". A missing
// file gives the empty text.
std::u16string BuildPaletteText(const std::string& paletteFile);

// The key the palette file should carry for constant c.
std::string ComputePaletteKey(const std::string& paletteFile, int32_t c);

enum class TPaletteKeyState { Valid, Missing, Corrupt };

// Missing when no regular file is at paletteFile (links followed); Valid when [Global] "Key"
// (default "0") equals ComputePaletteKey character for character; Corrupt otherwise.
TPaletteKeyState VerifyPaletteKey(const std::string& paletteFile, int32_t c);
