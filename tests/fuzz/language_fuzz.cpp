// Arbitrary bytes as an interface language file: the window texts as the language applier
// reads them (caption, component captions and hints, box lines), the category captions and
// the message texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzFolder.h"
#include "palette/PaletteFile.h"
#include "platform/core/IniFile.h"
#include "platform/core/LanguageSection.h"

namespace {
constexpr size_t kMaxSections = 8;  // lookups per input stay few, so each run stays fast
constexpr size_t kMaxKeys = 32;
constexpr int kMaxLines = 4;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every text the applier would ask for, for the components the section's keys name
// ("Window.Component.Property"), and a few that are not there.
void ApplySection(const TMemIniFile& ini, const std::string& window) {
  const TLanguageSection section(ini, window);
  section.WindowCaption();
  std::vector<std::string> components{"", "Missing", window};
  const std::string prefix = window + ".";
  const std::vector<std::string> keys = ini.ReadSection(window);
  for (size_t k = 0; k < keys.size() && k < kMaxKeys; ++k) {
    const std::string& key = keys[k];
    if (key.size() <= prefix.size()) continue;
    const std::string rest = key.substr(prefix.size());
    components.push_back(rest.substr(0, rest.find('.')));
  }
  for (const std::string& component : components) {
    section.Text(component, "Caption");
    section.Text(component, "Hint");
    for (int i = 0; i < kMaxLines; ++i) {
      const std::optional<std::string> line = section.Line(component, i);
      Check(!line || *line != TLanguageSection::kKeepLine);
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file =
      TFuzzFolder::Get().Write("KSLang.ini", std::string_view(reinterpret_cast<const char*>(data), size));
  const TMemIniFile ini(file);
  for (const char* window : {"FormMain", "FormOpacitySelect", "FormAbout"}) ApplySection(ini, window);
  const std::vector<std::string> sections = ini.ReadSections();
  for (size_t s = 0; s < sections.size() && s < kMaxSections; ++s) ApplySection(ini, sections[s]);
  for (int i = 0; i < 3; ++i) CategoryCaption(file, i);
  TIniFile(file).ReadString("Messages", "PaletteCorrupt", "Corrupted palette file! Exiting program.");
  return 0;
}
