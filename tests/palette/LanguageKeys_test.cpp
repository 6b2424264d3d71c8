// Every message key the program asks for is in both bundled language files, so that no message
// falls back to its built-in English text in German.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/core/IniFile.h"
#include "support/Sandbox.h"

namespace {

// Keys given as text to the message lookups (MessageText, FileMessage) anywhere in the sources.
std::set<std::string> MessageKeysOfTheSources() {
  const std::regex call(R"re(\b(?:MessageText|FileMessage)\(\s*"([^"]+)")re");
  std::set<std::string> keys;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(DataDir() + "../src")) {
    const std::string ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator m(source.begin(), source.end(), call), end; m != end; ++m) keys.insert((*m)[1]);
  }
  return keys;
}

TEST(LanguageKeys, EveryMessageOfTheProgramIsInBothBundledFiles) {
  const std::set<std::string> keys = MessageKeysOfTheSources();
  for (const char* key :
       {"ConfirmClose", "NoPalette", "TheFile", "WarningTitle", "ImageUnreadable", "FolderMissing"})
    EXPECT_TRUE(keys.count(key)) << key << " is not found in the sources: the scan misses calls";
  for (const char* file : {"KSLang.ini", "lang/KSLang-de.ini"}) {
    const TIniFile ini(DataDir() + file);
    for (const std::string& key : keys)
      EXPECT_NE(ini.ReadString("Messages", key, ""), "") << file << ": " << key;
  }
}

}  // namespace
