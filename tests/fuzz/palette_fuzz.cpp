// Arbitrary bytes as a palette file: the integrity key (canonical text, computed key, the check
// the program makes at its start) and the product readers the palette panel uses.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzFolder.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteKey.h"
#include "platform/core/IniFile.h"

namespace {
constexpr size_t kMaxProducts = 2;  // each reader parses the file again; keep each run fast

void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file =
      TFuzzFolder::Get().Write("KSPalette.ini", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::u16string text = BuildPaletteText(file);
  const std::string key = ComputePaletteKey(file, KOSMARA_PALETTE_CONSTANT);
  Check(key.size() == 8);
  Check(key == CrcToHex(StringCrc32(text, PaletteGenerator(KOSMARA_PALETTE_CONSTANT))));
  const TPaletteKeyState state = VerifyPaletteKey(file, KOSMARA_PALETTE_CONSTANT);
  Check(state != TPaletteKeyState::Missing);
  TIniFile ini(file);
  Check((state == TPaletteKeyState::Valid) == (ini.ReadString("Global", "Key", "0") == key));

  const int categories = GetCategoryCount(file);
  Check(categories >= 0 && categories <= kMaxCategories);
  const std::vector<TPaletteItem> items = ReadPaletteItems(file);
  for (size_t k = 0; k < items.size() && k < kMaxProducts; ++k) {
    Check(items[k].ImageIndex == int(k));
    ReadProductSettings(file, items[k].Section);
    ReadHistoryFields(file, items[k].Section);
  }

  // Signing: the key entry is left out of the canonical text, so writing the computed key into
  // an existing [Global] makes the palette valid.
  if (ini.SectionExists("Global")) {
    try {
      ini.WriteString("Global", "Key", key);
    } catch (const EFileError&) {
      return 0;
    }
    Check(VerifyPaletteKey(file, KOSMARA_PALETTE_CONSTANT) == TPaletteKeyState::Valid);
  }
  return 0;
}
