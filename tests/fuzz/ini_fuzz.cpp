// Arbitrary bytes as an INI file: every read path of the INI service, then a write after the
// read, checked by reading back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzFolder.h"
#include "platform/core/IniFile.h"

namespace {
constexpr size_t kMaxSections = 16;  // lookups per input stay few, so each run stays fast
constexpr size_t kMaxKeys = 16;

void Check(bool ok) {
  if (!ok) std::abort();
}

// A value that reads back as written: blanks around it are trimmed and one pair of enclosing
// quotes is taken off by every read, by design.
bool ReadsBackAsWritten(const std::string& v) {
  if (v.empty()) return true;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (blank(v.front()) || blank(v.back())) return false;
  return !(v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front());
}

bool IsFuzzKey(const std::string& key) {
  std::string lower;
  for (char c : key) lower += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower == "fuzznew" || lower == "fuzznumber";
}

// Every section and key as both the per-call service and the read-once file give them; the two
// must agree.
void ReadAll(const TIniFile& ini, const TMemIniFile& mem) {
  const std::vector<std::string> sections = ini.ReadSections();
  Check(sections == mem.ReadSections());
  for (size_t s = 0; s < sections.size() && s < kMaxSections; ++s) {
    const std::string& section = sections[s];
    Check(ini.SectionExists(section));
    const std::vector<std::string> keys = ini.ReadSection(section);
    Check(keys == mem.ReadSection(section));
    for (size_t k = 0; k < keys.size() && k < kMaxKeys; ++k) {
      const std::string value = ini.ReadString(section, keys[k], "\x01");
      Check(value == mem.ReadString(section, keys[k], "\x01"));
      Check(ini.ReadInteger(section, keys[k], -7) == mem.ReadInteger(section, keys[k], -7));
    }
  }
  ini.ReadString("", "", "");
  ini.ReadInteger("General", "Count", 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzFolder& folder = TFuzzFolder::Get();
  const std::string file =
      folder.Write("fuzz.ini", std::string_view(reinterpret_cast<const char*>(data), size));
  TIniFile ini(file);
  {
    const TMemIniFile mem(file);
    ReadAll(ini, mem);
  }

  // Write after read: a new key in the first section (or a new one), the first key of that
  // section given its own value again, an integer, and a deleted key. Every other value must
  // read as before.
  const std::vector<std::string> sections = ini.ReadSections();
  const std::string section = sections.empty() ? "Fuzz" : sections.front();
  const std::vector<std::string> keys = ini.ReadSection(section);
  std::vector<std::string> before;
  for (size_t k = 0; k < keys.size() && k < kMaxKeys; ++k)
    before.push_back(ini.ReadString(section, keys[k], ""));
  try {
    ini.WriteString(section, "FuzzNew", "value = 'x'");
    Check(ini.ReadString(section, "FuzzNew", "") == "value = 'x'");
    if (!keys.empty() && ReadsBackAsWritten(before.front())) {
      ini.WriteString(section, keys.front(), before.front());
      Check(ini.ReadString(section, keys.front(), "\x01") == before.front());
    }
    ini.WriteInteger(section, "FuzzNumber", -123);
    Check(ini.ReadInteger(section, "FuzzNumber", 0) == -123);
    ini.DeleteKey(section, "FuzzNew");
    Check(ini.ReadString(section, "FuzzNew", "\x01") == "\x01");
    for (size_t k = 0; k < before.size(); ++k)
      if (!IsFuzzKey(keys[k])) Check(ini.ReadString(section, keys[k], "") == before[k]);
  } catch (const EFileError&) {
    // A name or value that would not read back is refused; the file stays as it was.
  }
  const TMemIniFile mem(file);
  ReadAll(ini, mem);
  return 0;
}
