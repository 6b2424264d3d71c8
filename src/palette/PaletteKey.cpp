/*
 * Turns the sections, keys and values of a palette file into one text, checksums it with a
 * generator derived from a constant and formats the result as hex. ComputePaletteKey and
 * VerifyPaletteKey go through the same steps, so a change to the text, its UTF-16 conversion or
 * the checksum alters the key both of them expect.
 */
#include "palette/PaletteKey.h"

#include <strings.h>

#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "platform/core/Utf8.h"

// The cast comes before the multiplication, so the product wraps instead of overflowing: c = -7
// gives -1, then 0xFFFFFFFF * 3 = 0xFFFFFFFD.
uint32_t PaletteGenerator(int32_t c) { return uint32_t(c / 5) * 3u; }

void BuildCrcTable(uint32_t generator, uint32_t table[256]) {
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ generator : c >> 1;
    table[b] = c;
  }
}

uint32_t UpdateCrc(uint32_t crc, uint8_t x, const uint32_t table[256]) {
  return table[(crc ^ x) & 0xFF] ^ (crc >> 8);
}

uint32_t StringCrc32(const std::u16string& text, uint32_t generator) {
  // Without this return the length byte below would still be fed for an empty text.
  if (text.empty()) return 0;
  uint32_t table[256];
  BuildCrcTable(generator, table);
  uint32_t crc = 0xFFFFFFFFu;
  crc = UpdateCrc(crc, uint8_t(text.size() >> 16), table);
  for (size_t i = 0; i + 1 < text.size(); ++i) crc = UpdateCrc(crc, uint8_t(text[i]), table);
  return ~crc;
}

std::string WordToHex(uint16_t w) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[w >> 12], kDigits[(w >> 8) & 15], kDigits[(w >> 4) & 15], kDigits[w & 15]};
}

std::string CrcToHex(uint32_t value) { return WordToHex(uint16_t(value >> 16)) + WordToHex(uint16_t(value)); }

namespace {

std::u16string PaletteText(const TMemIniFile& ini) {
  std::string text;
  for (const std::string& section : ini.ReadSections()) {
    text += section;
    // Names match without case, so "KEY=" in [Global] is where the check reads the key and the
    // key tool writes it; it must stay out of the text it signs.
    const bool global = strcasecmp(section.c_str(), "Global") == 0;
    for (const std::string& key : ini.ReadSection(section)) {
      if (key == "Key" || (global && strcasecmp(key.c_str(), "Key") == 0)) continue;
      text += key;
      text += ini.ReadString(section, key, "");
    }
  }
  // Converted because StringCrc32 counts and feeds UTF-16 code units, not UTF-8 bytes.
  return Utf8ToUtf16(text);
}

}  // namespace

std::u16string BuildPaletteText(const std::string& paletteFile) {
  // The empty text makes ComputePaletteKey return "00000000" for a missing file.
  if (!FileExists(paletteFile)) return {};
  return PaletteText(TMemIniFile(paletteFile));
}

std::string ComputePaletteKey(const std::string& paletteFile, int32_t c) {
  return CrcToHex(StringCrc32(BuildPaletteText(paletteFile), PaletteGenerator(c)));
}

TPaletteKeyState VerifyPaletteKey(const std::string& paletteFile, int32_t c) {
  if (!FileExists(paletteFile)) return TPaletteKeyState::Missing;
  // Parsed once, so the text and the stored key come from the same reading.
  const TMemIniFile ini(paletteFile);
  const std::string computed = CrcToHex(StringCrc32(PaletteText(ini), PaletteGenerator(c)));
  // The default "0" can't equal eight digits, so a file without a key is Corrupt.
  return ini.ReadString("Global", "Key", "0") == computed ? TPaletteKeyState::Valid
                                                          : TPaletteKeyState::Corrupt;
}
